// Shared inputs of the IRT tests: a small mixed-format common-item set
// (the same text as in linking_reference.py) and helpers to read it.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "scorelink/irt.hpp"

namespace irt_fixtures {

// New form X: L3, L3 (lower-case token), GR with 4 categories, PC with 3,
// NR with 3, and a unique L3 item.
inline const char* const kNewItems =
    "6\n"
    "1 L3 2 0 1 1.7\n 1.10 -0.50 0.20\n"
    "2 l3 2 0 1 1.7\n 0.80 0.60 0.15\n"
    "3 GR 4 0 1 2 3 1.7\n 0.95 -1.10 0.05 1.20\n"
    "4 PC 3 0 1 2 1.7\n 0.75 0.30 0.0 0.60 -0.60\n"
    "5 NR 3 0 1 2 1.0\n -0.90 0.20 0.70 -0.30 0.50 -0.20\n"
    "6 L3 2 0 1 1.7\n 1.30 1.20 0.25\n";

// Old form Y: the first five items roughly on the scale theta_old =
// 1.15 theta_new + 0.2, perturbed.
inline const char* const kOldItems =
    "6\n"
    "11 L3 2 0 1 1.7\n 0.97 -0.36 0.19\n"
    "12 L3 2 0 1 1.7\n 0.69 0.91 0.16\n"
    "13 GR 4 0 1 2 3 1.7\n 0.84 -1.05 0.27 1.57\n"
    "14 PC 3 0 1 2 1.7\n 0.66 0.55 0.0 0.70 -0.68\n"
    "15 NR 3 0 1 2 1.0\n -0.79 0.18 0.60 -0.15 0.47 -0.32\n"
    "16 L3 2 0 1 1.7\n 1.00 0.00 0.20\n";

// Pairs in an order that follows neither form.
inline const char* const kCommon = "5\n3 13\n1 11\n2 12\n5 15\n4 14\n";

// Weights that do not sum to 1 (new group) and that do (old group).
inline const char* const kNewTheta =
    "9\n-2.0 0.5\n-1.5 1\n-1.0 2\n-0.5 3\n0.0 3.5\n0.5 3\n1.0 2\n1.5 1\n2.0 0.5\n";
inline const char* const kOldTheta =
    "7\n-2.4 0.03\n-1.6 0.10\n-0.8 0.20\n0.0 0.30\n0.8 0.20\n1.6 0.12\n2.4 0.05\n";

// A stream holding text (closed by the caller).
inline std::FILE* text_stream(const std::string& text)
{
    std::FILE* f = std::tmpfile();
    if (!f) throw std::runtime_error("tmpfile failed");
    std::fwrite(text.data(), 1, text.size(), f);
    std::rewind(f);
    return f;
}

inline std::vector<scorelink::IRT_ITEM> read_items(const std::string& text, const char* which,
                                                   scorelink::IRT_FORMS* st,
                                                   const char* fname = nullptr)
{
    std::FILE* f = text_stream(text);
    auto items = scorelink::ItemInfoRead(f, which, st, fname);
    std::fclose(f);
    return items;
}

inline std::vector<scorelink::IRT_PAIR> read_pairs(const std::string& text,
                                                   const std::vector<scorelink::IRT_ITEM>& nw,
                                                   const std::vector<scorelink::IRT_ITEM>& od,
                                                   scorelink::IRT_FORMS* st,
                                                   const char* fname = nullptr)
{
    std::FILE* f = text_stream(text);
    auto pairs = scorelink::ItemPairsRead(f, nw.data(), od.data(), st, fname);
    std::fclose(f);
    return pairs;
}

inline void read_theta(const std::string& text, const char* which, scorelink::IRT_FORMS* st,
                       const char* fname = nullptr)
{
    std::FILE* f = text_stream(text);
    scorelink::ThetaInfoRead(f, which, st, fname);
    std::fclose(f);
}

// Two forms, their common items and both ability distributions.
struct Linking {
    scorelink::IRT_FORMS st;
    std::vector<scorelink::IRT_ITEM> nw, od;
    std::vector<scorelink::IRT_PAIR> pairs;

    Linking(const std::string& new_items, const std::string& old_items, const std::string& common,
            const std::string& new_theta = kNewTheta, const std::string& old_theta = kOldTheta)
    {
        nw = read_items(new_items, "new", &st);
        od = read_items(old_items, "old", &st);
        pairs = read_pairs(common, nw, od, &st);
        read_theta(new_theta, "new", &st);
        read_theta(old_theta, "old", &st);
    }
};

// Escapes the regular-expression characters of a literal message.
inline std::string literal(const std::string& s)
{
    std::string out;
    for (char c : s) {
        if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace irt_fixtures

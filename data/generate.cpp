// Generator of the synthetic sample data in data/ (see data/README.md).
//
//   scorelink-gendata [output-directory]
//
// Every file is a deterministic function of the seed below: item parameters
// and abilities are drawn from one splitmix64 stream, item responses follow
// the three-parameter logistic model
//     P(correct | theta) = c + (1 - c) / (1 + exp(-1.7 a (theta - b))).
// Running the generator again reproduces the files byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 20261221;

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform on [0, 1) with 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Standard normal by the polar method.
    double normal()
    {
        for (;;) {
            const double u = 2.0 * uniform() - 1.0;
            const double v = 2.0 * uniform() - 1.0;
            const double s = u * u + v * v;
            if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * std::log(s) / s);
        }
    }

private:
    std::uint64_t state_;
};

struct Item {
    double a, b, c;
};

std::vector<Item> make_items(Rng& rng, int count, double b_shift)
{
    std::vector<Item> items(count);
    for (Item& it : items) {
        it.a = 0.6 + 0.9 * rng.uniform();
        it.b = 0.9 * rng.normal() + b_shift;
        it.c = 0.12 + 0.10 * rng.uniform();
    }
    return items;
}

int respond(Rng& rng, const Item& it, double theta)
{
    const double p = it.c + (1.0 - it.c) / (1.0 + std::exp(-1.7 * it.a * (theta - it.b)));
    return rng.uniform() < p ? 1 : 0;
}

int number_correct(Rng& rng, const std::vector<Item>& items, double theta)
{
    int score = 0;
    for (const Item& it : items) score += respond(rng, it, theta);
    return score;
}

std::FILE* open_out(const std::string& dir, const char* name)
{
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return f;
}

void write_freq_file(const std::string& dir, const char* name, const std::vector<int>& counts)
{
    std::FILE* f = open_out(dir, name);
    for (std::size_t s = 0; s < counts.size(); s++) std::fprintf(f, "%3zu %6d\n", s, counts[s]);
    std::fclose(f);
}

// Raw-to-scale table for raw scores 0..nitems plus the bounds -0.5 and
// nitems + 0.5: smooth and strictly increasing, from lo to hi.
void write_conversion_table(const std::string& dir, const char* name, int nitems, double lo,
                            double hi, double wiggle)
{
    std::FILE* f = open_out(dir, name);
    const double pi = 3.14159265358979323846;
    auto scale = [&](double raw) {
        const double p = (raw + 0.5) / (nitems + 1.0);
        return lo + (hi - lo) * p + wiggle * std::sin(pi * p);
    };
    std::fprintf(f, "%6.1f %10.4f\n", -0.5, scale(-0.5));
    for (int r = 0; r <= nitems; r++) std::fprintf(f, "%6.1f %10.4f\n", double(r), scale(r));
    std::fprintf(f, "%6.1f %10.4f\n", nitems + 0.5, scale(nitems + 0.5));
    std::fclose(f);
}

// Common-item data: one line per examinee, responses to the 36 items in
// columns 1-36, total score in 37-38 and anchor score in 39-40. Every third
// position holds a common item.
void write_cineg_file(const std::string& dir, const char* name, Rng& rng,
                      const std::vector<Item>& unique, const std::vector<Item>& anchor, int n,
                      double mean, double sd)
{
    std::FILE* f = open_out(dir, name);
    for (int person = 0; person < n; person++) {
        const double theta = mean + sd * rng.normal();
        char responses[37];
        int total = 0, common = 0, iu = 0, ia = 0;
        for (int pos = 1; pos <= 36; pos++) {
            const bool is_anchor = pos % 3 == 0;
            const int u = respond(rng, is_anchor ? anchor[ia++] : unique[iu++], theta);
            responses[pos - 1] = static_cast<char>('0' + u);
            total += u;
            if (is_anchor) common += u;
        }
        responses[36] = '\0';
        std::fprintf(f, "%s%2d%2d\n", responses, total, common);
    }
    std::fclose(f);
}

// ---------------------------------------------------------------------------
// IRT linking data: item parameters of two mixed-format forms, their common
// items and two ability distributions. Drawn from their own stream so that
// the files above do not depend on them.
// ---------------------------------------------------------------------------

constexpr std::uint64_t kIrtSeed = 20260916;

// The old form's scale is theta_old = kIrtA * theta_new + kIrtB.
constexpr double kIrtA = 1.08;
constexpr double kIrtB = 0.25;

struct IrtItem {
    int id = 0;
    const char* model = "L3";  // "L3", "GR", "PC" or "NR"
    int ncat = 2;
    double D = 1.7;
    std::vector<double> par;   // in file order after D
};

IrtItem draw_l3(Rng& rng, int id)
{
    IrtItem it;
    it.id = id;
    const double a = 0.6 + 0.9 * rng.uniform();
    const double b = 0.9 * rng.normal();
    const double c = 0.12 + 0.10 * rng.uniform();
    it.par = {a, b, c};
    return it;
}

// Graded response, 4 categories: slope and three increasing boundaries.
IrtItem draw_gr(Rng& rng, int id)
{
    IrtItem it;
    it.id = id;
    it.model = "GR";
    it.ncat = 4;
    const double a = 0.7 + 0.8 * rng.uniform();
    const double base = 0.6 * rng.normal();
    it.par = {a};
    for (int k = 0; k < 3; k++) it.par.push_back(base + (k - 1.0) + 0.2 * rng.uniform());
    return it;
}

// Partial credit, 4 categories: slope, location and category parameters
// d1 = 0, d2, d3, d4 with d2 + d3 + d4 = 0.
IrtItem draw_pc(Rng& rng, int id)
{
    IrtItem it;
    it.id = id;
    it.model = "PC";
    it.ncat = 4;
    const double a = 0.6 + 0.6 * rng.uniform();
    const double loc = 0.7 * rng.normal();
    const double d2 = 0.8 + 0.3 * rng.uniform();
    const double d3 = 0.1 * rng.uniform() - 0.05;
    it.par = {a, loc, 0.0, d2, d3, -d2 - d3};
    return it;
}

// Nominal response, 3 categories: slopes well away from 0, then intercepts.
IrtItem draw_nr(Rng& rng, int id)
{
    IrtItem it;
    it.id = id;
    it.model = "NR";
    it.ncat = 3;
    it.D = 1.0;
    it.par = {-0.9 - 0.3 * rng.uniform(), 0.3 + 0.2 * rng.uniform(), 0.8 + 0.4 * rng.uniform(),
              -0.4 + 0.3 * rng.uniform(), 0.4 + 0.3 * rng.uniform(), -0.2 + 0.3 * rng.uniform()};
    return it;
}

// An old-form item re-expressed on the new scale (a A, (b - B) / A, NR
// intercepts c + B a), with small calibration noise on slopes and locations.
IrtItem to_new_scale(Rng& rng, const IrtItem& old, int id)
{
    IrtItem it = old;
    it.id = id;
    const std::string m = old.model;
    auto slope = [&](double a) { return kIrtA * a * std::exp(0.03 * rng.normal()); };
    auto location = [&](double b) { return (b - kIrtB) / kIrtA + 0.03 * rng.normal(); };
    if (m == "L3") {
        it.par = {slope(old.par[0]), location(old.par[1]), old.par[2]};
    } else if (m == "GR") {
        it.par[0] = slope(old.par[0]);
        for (int k = 1; k <= 3; k++) it.par[k] = location(old.par[k]);
    } else if (m == "PC") {
        it.par[0] = slope(old.par[0]);
        it.par[1] = location(old.par[1]);
        for (int k = 2; k < 6; k++) it.par[k] = old.par[k] / kIrtA;
    } else {
        for (int k = 0; k < 3; k++) {
            it.par[k] = slope(old.par[k]);
            it.par[k + 3] = old.par[k + 3] + kIrtB * old.par[k] + 0.03 * rng.normal();
        }
    }
    return it;
}

// Draws a block of count items of one model; the odd positions of the new
// form's block are the old form's items at the same positions.
void draw_block(Rng& rng, IrtItem (*draw)(Rng&, int), int count, std::vector<IrtItem>& y,
                std::vector<IrtItem>& x, std::vector<std::pair<int, int>>& common)
{
    for (int i = 0; i < count; i++) {
        const int yid = static_cast<int>(y.size()) + 1;
        const int xid = static_cast<int>(x.size()) + 101;
        y.push_back(draw(rng, yid));
        if (i % 2 == 0) {
            x.push_back(to_new_scale(rng, y.back(), xid));
            common.emplace_back(xid, yid);
        } else {
            x.push_back(draw(rng, xid));
        }
    }
}

// Item parameter file: per item a line with ID, model, category count,
// scoring values 0..ncat-1 and D, then a line with the parameters.
void write_item_file(const std::string& dir, const char* name, const std::vector<IrtItem>& items)
{
    std::FILE* f = open_out(dir, name);
    std::fprintf(f, "%zu\n", items.size());
    for (const IrtItem& it : items) {
        std::fprintf(f, "%3d  %s %d", it.id, it.model, it.ncat);
        for (int k = 0; k < it.ncat; k++) std::fprintf(f, " %d", k);
        std::fprintf(f, " %.1f\n", it.D);
        for (double v : it.par) std::fprintf(f, " %9.5f", v);
        std::fprintf(f, "\n");
    }
    std::fclose(f);
}

// 41 quadrature points -4, -3.8, ..., 4 with normal weights scaled to sum 1.
void write_theta_file(const std::string& dir, const char* name)
{
    std::FILE* f = open_out(dir, name);
    std::vector<double> w(41);
    double total = 0.0;
    for (int i = 0; i < 41; i++) total += (w[i] = std::exp(-0.5 * std::pow(-4.0 + 0.2 * i, 2)));
    std::fprintf(f, "41\n");
    for (int i = 0; i < 41; i++) std::fprintf(f, "%5.1f %12.6E\n", -4.0 + 0.2 * i, w[i] / total);
    std::fclose(f);
}

void write_irt_files(const std::string& dir)
{
    Rng rng(kIrtSeed);
    std::vector<IrtItem> y, x;
    std::vector<std::pair<int, int>> common;
    draw_block(rng, draw_l3, 18, y, x, common);
    draw_block(rng, draw_gr, 4, y, x, common);
    draw_block(rng, draw_pc, 4, y, x, common);
    draw_block(rng, draw_nr, 4, y, x, common);
    write_item_file(dir, "irt_items_x.dat", x);
    write_item_file(dir, "irt_items_y.dat", y);
    std::FILE* f = open_out(dir, "irt_common_xy.dat");
    std::fprintf(f, "%zu\n", common.size());
    for (const auto& [xid, yid] : common) std::fprintf(f, "%3d %3d\n", xid, yid);
    std::fclose(f);
    write_theta_file(dir, "irt_theta_x.dat");
    write_theta_file(dir, "irt_theta_y.dat");
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    Rng rng(kSeed);

    // Random groups: two 40-item forms, two groups from N(0, 1).
    const std::vector<Item> form_x = make_items(rng, 40, 0.0);
    const std::vector<Item> form_y = make_items(rng, 40, -0.15);
    std::vector<int> fx(41, 0), fy(41, 0);
    for (int p = 0; p < 3000; p++) fx[number_correct(rng, form_x, rng.normal())]++;
    for (int p = 0; p < 3200; p++) fy[number_correct(rng, form_y, rng.normal())]++;
    write_freq_file(dir, "vetramathfreq.dat", fx);
    write_freq_file(dir, "vetramathyfreq.dat", fy);

    // Single group: 2000 persons from N(0, 1) take both 40-item forms.
    {
        std::FILE* f = open_out(dir, "vetramathxy.dat");
        for (int p = 0; p < 2000; p++) {
            const double theta = rng.normal();
            const int x = number_correct(rng, form_x, theta);
            const int y = number_correct(rng, form_y, theta);
            std::fprintf(f, "%2d %2d\n", x, y);
        }
        std::fclose(f);
    }

    // Common items, internal anchor: 12 common items, 24 unique items per form.
    const std::vector<Item> anchor = make_items(rng, 12, 0.0);
    const std::vector<Item> unique_x = make_items(rng, 24, 0.1);
    const std::vector<Item> unique_y = make_items(rng, 24, -0.1);
    write_cineg_file(dir, "mondatx.dat", rng, unique_x, anchor, 1655, 0.0, 1.0);
    write_cineg_file(dir, "mondaty.dat", rng, unique_y, anchor, 1638, 0.25, 1.1);

    // Raw-to-scale conversion tables of the two old forms.
    write_conversion_table(dir, "yctmath.dat", 40, 100.0, 150.0, 8.0);
    write_conversion_table(dir, "yctmondat.dat", 36, 0.5, 36.5, 2.0);

    // IRT linking: two mixed-format forms, common items, ability distributions.
    write_irt_files(dir);
    // Raw-to-scale conversion table of the IRT old form Y (raw scores 0..50).
    write_conversion_table(dir, "yctirt.dat", 50, 100.0, 150.0, 8.0);
    return 0;
}

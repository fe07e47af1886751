// The CINEG method codes as data: for each code of each family, its columns,
// where each method's results go and what its reports show.
#include "equate/support.hpp"

namespace scorelink::detail {

namespace {

// Maps a method code and a family to a constant descriptor that drives both the computing and the
// reporting of CINEG equating. The family picks the table, the code picks the row, and the
// descriptor's row numbers then say where results land in eraw. Lookups hand out addresses inside
// these static tables, so a descriptor stays valid for the whole run and is not to be freed. A
// caller holding a raw code gets null for an unknown one, while a caller holding stored settings
// gets a reference or the program ends.
const char* const kTucker = "    Tucker";
const char* const kLevObs = "   Lev Obs";
const char* const kLevTrue = "  Lev True";
const char* const kChainedL = "  ChainedL";
const char* const kFE = "        FE";
const char* const kBHFE = "     BH-FE";
const char* const kMFE = "       MFE";
const char* const kBHMFE = "    BH-MFE";
const char* const kChainedE = "  ChainedE";

// clang-format off
// code, linear, nmeth, labels, fe, bh_fe, mfe, bh_mfe, chained, fe_line, mfe_line, rule, width
const CinegMethod kObserved[] = {
    {'M', true, 4, {kTucker, kLevObs, kLevTrue, kChainedL},
            -1, -1, -1, -1, -1, false, false, true, 63},
    {'L', true, 4, {kTucker, kLevObs, kLevTrue, kChainedL},
            -1, -1, -1, -1, -1, false, false, true, 63},
    {'E', false, 2, {kFE, kBHFE}, 0, 1, -1, -1, -1, true, false, true, 63},
    {'F', false, 2, {kMFE, kBHMFE}, -1, -1, 0, 1, -1, false, true, true, 63},
    {'G', false, 4, {kFE, kBHFE, kMFE, kBHMFE}, 0, 1, 2, 3, -1, true, true, true, 63},
    {'C', false, 1, {kChainedE}, -1, -1, -1, -1, 0, false, false, false, 63},
    {'H', false, 3, {kFE, kBHFE, kChainedE}, 0, 1, -1, -1, 2, false, false, false, 63},
    {'A', false, 5, {kFE, kBHFE, kMFE, kBHMFE, kChainedE}, 0, 1, 2, 3, 4, true, true, true, 75},
};

// Without Braun-Holland columns the later results move up: code 'A' puts MFE in row 1 and chained
// in row 2 here, against rows 2 and 4 in kObserved.
const CinegMethod kContinuized[] = {
    {'E', false, 1, {kFE}, 0, -1, -1, -1, -1, false, false, true, 63},
    {'F', false, 1, {kMFE}, -1, -1, 0, -1, -1, false, false, true, 63},
    {'G', false, 2, {kFE, kMFE}, 0, -1, 1, -1, -1, false, false, true, 63},
    {'C', false, 1, {kChainedE}, -1, -1, -1, -1, 0, false, false, false, 63},
    {'H', false, 2, {kFE, kChainedE}, 0, -1, -1, -1, 1, false, false, false, 63},
    {'A', false, 3, {kFE, kMFE, kChainedE}, 0, -1, 1, -1, 2, false, false, true, 75},
};
// clang-format on

template <std::size_t N>
const CinegMethod* find_in(const CinegMethod (&table)[N], char code)
{
    // Codes are unique within a table, so the order of the rows does not affect the result.
    for (const CinegMethod& m : table)
        if (m.code == code) return &m;
    return nullptr;
}

}  // namespace

const CinegMethod* find_cineg_method(CinegFamily family, char code)
{
    return family == CinegFamily::observed ? find_in(kObserved, code) : find_in(kContinuized, code);
}

const CinegMethod& settings_cineg_method(CinegFamily family, const INALL* inall, const char* who)
{
    const CinegMethod* m = find_cineg_method(family, inall->method);
    // The dereference below relies on fatal_format ending the program when the lookup gave null.
    if (!m)
        fatal_format(
            "\n%s: the settings hold method code %s, which is not a CINEG method "
            "of this report",
            who, CodeText(inall->method).text);
    return *m;
}

}  // namespace scorelink::detail

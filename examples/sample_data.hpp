// Helpers the example analyses share for the shipped sample data.
#pragma once

#include <cstdio>

#include <scorelink/scorelink.hpp>

namespace examples {

// Reads a common-item file (responses in columns 1-36, total score in 37-38,
// anchor score in 39-40) into a BSTATS of the total score (0..36, variable 1,
// identifier id) and the anchor score (0..12, variable 2, identifier 'V').
// The two scores are first written, tab-separated, to the file temp.
inline void read_common_item_file(const char* file, const char* temp, char id, scorelink::BSTATS* b)
{
    scorelink::FIXED_FIELD fields[2];
    fields[0].is_real = 0;
    fields[0].first_col = 37;
    fields[0].last_col = 38;
    fields[1].is_real = 0;
    fields[1].first_col = 39;
    fields[1].last_col = 40;
    scorelink::convert_fixed_columns(file, 2, fields, temp);
    scorelink::ReadRawGet_BSTATS(temp, 1, 2, 0, 36, 1, 0, 12, 1, id, 'V', b);
}

// KR-21 reliability of a k-item number-correct score from its mean and
// standard deviation: k/(k - 1) * (1 - mean (k - mean) / (k var)).
inline double kr21(int k, const double* mts)
{
    const double mean = mts[0];
    const double var = mts[1] * mts[1];
    return k / (k - 1.0) * (1.0 - mean * (k - mean) / (k * var));
}

// Opens a report file in the current directory or ends the program.
inline std::FILE* open_report(const char* name)
{
    std::FILE* f = std::fopen(name, "w");
    if (!f)
        scorelink::fatal_exitf(
            "The file \"%s\" cannot be created in the current directory", name);
    return f;
}

}  // namespace examples

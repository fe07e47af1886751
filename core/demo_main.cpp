// Demonstration driver: descriptive statistics of the sample frequency file
// and of the sample fixed-column data file, written to "Chap 2 out" in the
// current directory.
#include <cstdio>

#include <scorelink/scorelink.hpp>

int main()
{
    using namespace scorelink;

    std::FILE* report = std::fopen("Chap 2 out", "w");
    if (!report) fatal_exit("The report file \"Chap 2 out\" cannot be created in the current directory");

    USTATS x;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    Print_UnivStats(report, "Vetra Math X", &x);

    FIXED_FIELD fields[2];
    fields[0].is_real = 0;
    fields[0].first_col = 37;
    fields[0].last_col = 38;
    fields[1].is_real = 0;
    fields[1].first_col = 39;
    fields[1].last_col = 40;
    convert_fixed_columns("mondatx.dat", 2, fields, "mondatx-temp");

    BSTATS xv;
    ReadRawGet_BSTATS("mondatx-temp", 1, 2, 0, 36, 1, 0, 12, 1, 'X', 'V', &xv);
    Print_BivStats(report, "xv", &xv, 1);

    std::fclose(report);
    return 0;
}

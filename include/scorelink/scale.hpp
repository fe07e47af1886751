// Raw-to-scale conversion and equated scale scores.
#pragma once

#include <cstdio>

#include "scorelink/core.hpp"

namespace scorelink {

// Converts the equated raw scores of every method of r into unrounded and
// rounded scale scores through Y's conversion table, stores the conversion
// settings in inall and fills s. On the actual-data call (bootrep 0) the
// table is read from yct_file; replications reuse it. ss_digit 0 leaves the
// scores unrounded; otherwise (1 .. 15) they are rounded to multiples of
// 10^(ss_digit-1) and kept within ss_low .. ss_high (ss_low <= ss_high). A
// table that does not cover the raw scores of Y named by the settings ends
// the program.
void Wrapper_ESS(INALL* inall, const RAWEQ_RESULTS* r, double minp, double maxp, double incp,
                 const char* yct_file, int ss_digit, int ss_low, int ss_high, SSEQ_RESULTS* s);

// Wrapper_ESS with the conversion table in memory: yct_raw[i] and yct_ss[i]
// are the raw and scale score of row i of the table, yct_rows =
// nscores(maxp, minp, incp) + 2 rows as in the file (RawToSSConvTable).
// yct_name is stored as the table's file name (the report shows it).
void Wrapper_ESS(INALL* inall, const RAWEQ_RESULTS* r, double minp, double maxp, double incp,
                 const double* yct_raw, const double* yct_ss, int yct_rows, const char* yct_name,
                 int ss_digit, int ss_low, int ss_high, SSEQ_RESULTS* s);

// Reads the nscores(maxp, minp, incp) + 2 rows of a conversion table (raw
// score and scale score at the start of each line) into yct: row 0 raw
// scores, row 1 scale scores. yct is sized to 2 x (ncat_p + 2) if needed.
// The raw scores rise, and rows 1 .. ncat_p are the scores minp, minp +
// incp, ..., maxp (the first and last rows bound them, usually minp - incp/2
// and maxp + incp/2); other tables end the program.
void ReadRawToSSConvTable(const char* fname, double minp, double maxp, double incp,
                          Matrix<double>& yct);

// The table of ReadRawToSSConvTable from nrows pairs in memory: exactly
// nscores(maxp, minp, incp) + 2 of them, finite, raw scores not decreasing;
// anything else ends the program with a message.
void RawToSSConvTable(const double* raw, const double* ss, int nrows, double minp, double maxp,
                      double incp, Matrix<double>& yct);

// Converts one column of equated raw scores eq (X scale min, max, inc) into
// essu (interpolated) and essr (rounded and limited).
void ess_convert(double min, double max, double inc, double minp, double maxp, double incp,
                 const double* eq, const Matrix<double>& yct, int ss_digit, int ss_low,
                 int ss_high, double* essu, double* essr);

// The conversion table and the equated scale scores.
void Print_EquatedSS(std::FILE* fp, const char* title, const INALL* inall,
                     const SSEQ_RESULTS* s);

}  // namespace scorelink

// Statistics records: built from data in memory or read by the library's
// readers, their fields as R lists, their descriptive reports; reliabilities.
#include "bindings.h"

using namespace Rcpp;
using namespace scorelink;
using namespace scorelink::r;

namespace {

// Returns a univariate record to R as one list: ptr is a handle on the shared record itself, and
// the other entries show its fields. cpp_ustats_report and the smoothing fits take such a handle
// back through get_handle, so ptr must stay in the list even though it holds no statistics. The
// moments are passed with an explicit length of 4.
List ustats_fields(const std::shared_ptr<USTATS>& p)
{
    const USTATS& s = *p;
    return List::create(_["ptr"] = make_handle(p),
                        _["filename"] = s.filename, _["id"] = id_str(s.varid), _["n"] = s.n,
                        _["data_min"] = s.data_min, _["data_max"] = s.data_max, _["min"] = s.min,
                        _["max"] = s.max, _["inc"] = s.inc, _["ncat"] = s.ncat,
                        _["fd"] = ints(s.fd), _["cumfd"] = ints(s.cumfd), _["rfd"] = num(s.rfd),
                        _["crfd"] = num(s.crfd), _["prd"] = num(s.prd), _["mts"] = num(s.mts, 4));
}

// Gives each variable its own nested list, filled from the members ending in 1 or 2 but named
// without the digit, so R code can treat var1 and var2 much like a univariate record. What belongs
// to the pair stays at the top level: the handle, file name, n, both bivariate tables, covariance
// and correlation.
List bstats_fields(const std::shared_ptr<BSTATS>& p)
{
    const BSTATS& b = *p;
    List v1 = List::create(_["id"] = id_str(b.varid1), _["data_min"] = b.data_min1,
                           _["data_max"] = b.data_max1, _["min"] = b.min1, _["max"] = b.max1,
                           _["inc"] = b.inc1, _["ncat"] = b.ncat1, _["fd"] = ints(b.fd1),
                           _["cumfd"] = ints(b.cumfd1), _["rfd"] = num(b.rfd1),
                           _["crfd"] = num(b.crfd1), _["prd"] = num(b.prd1),
                           _["mts"] = num(b.mts1, 4));
    List v2 = List::create(_["id"] = id_str(b.varid2), _["data_min"] = b.data_min2,
                           _["data_max"] = b.data_max2, _["min"] = b.min2, _["max"] = b.max2,
                           _["inc"] = b.inc2, _["ncat"] = b.ncat2, _["fd"] = ints(b.fd2),
                           _["cumfd"] = ints(b.cumfd2), _["rfd"] = num(b.rfd2),
                           _["crfd"] = num(b.crfd2), _["prd"] = num(b.prd2),
                           _["mts"] = num(b.mts2, 4));
    return List::create(_["ptr"] = make_handle(p),
                        _["filename"] = b.filename, _["n"] = b.n, _["var1"] = v1, _["var2"] = v2,
                        _["bfd"] = mat(b.bfd), _["bp12"] = mat(b.bp12), _["cov12"] = b.cov12,
                        _["corr12"] = b.corr12);
}

// Turns each R row (first position, last position, real) into the member order of FIXED_FIELD,
// which has the real flag first. A row 5, 7, 1 becomes {1, 5, 7}; a nonzero flag is stored as 1.
// Row order is kept and decides the column each field gets in the converted file.
std::vector<FIXED_FIELD> fixed_fields(const IntegerMatrix& fields)
{
    std::vector<FIXED_FIELD> out;
    for (int i = 0; i < fields.nrow(); i++)
        out.push_back({fields(i, 2) != 0 ? 1 : 0, fields(i, 0), fields(i, 1)});
    return out;
}

}  // namespace

// [[Rcpp::export]]
List cpp_ustats_frequencies(IntegerVector fd, double min, double max, double inc,
                            std::string id, std::string name)
{
    const std::vector<int> f(fd.begin(), fd.end());
    const char c = var_id(id, "id");
    auto s = std::make_shared<USTATS>();
    // The guard is a named local, so it holds through the library call and also while the return
    // statement builds the field list. The input vector and the id are prepared before it is
    // taken.
    Library guard;
    FdGet_USTATS(name.c_str(), f.data(), static_cast<int>(f.size()), min, max, inc, c, s.get());
    return ustats_fields(s);
}

// [[Rcpp::export]]
List cpp_ustats_scores(NumericVector scores, double min, double max, double inc, std::string id,
                       std::string name)
{
    const std::vector<double> v(scores.begin(), scores.end());
    const char c = var_id(id, "id");
    auto s = std::make_shared<USTATS>();
    Library guard;
    RawGet_USTATS(name.c_str(), v.data(), static_cast<int>(v.size()), min, max, inc, c, s.get());
    return ustats_fields(s);
}

// [[Rcpp::export]]
List cpp_bstats_scores(NumericVector rows, NumericVector cols, NumericVector scale1,
                       NumericVector scale2, std::string id1, std::string id2, std::string name)
{
    // Only the length of rows is passed to the library, for both vectors. Without this check a
    // shorter cols would be read past its end, and the extra scores of a longer one would be
    // ignored.
    if (rows.size() != cols.size())
        stop("the two score vectors must hold one score per person each, not %d and %d",
             rows.size(), cols.size());
    const std::vector<double> r(rows.begin(), rows.end()), c(cols.begin(), cols.end());
    const char a = var_id(id1, "ids[1]"), b = var_id(id2, "ids[2]");
    auto s = std::make_shared<BSTATS>();
    Library guard;
    // Each scale vector is spread over three arguments in the order minimum, maximum, increment,
    // so the R caller must supply at least three values in each.
    RawGet_BSTATS(name.c_str(), r.data(), c.data(), static_cast<int>(r.size()), scale1[0],
                  scale1[1], scale1[2], scale2[0], scale2[1], scale2[2], a, b, s.get());
    return bstats_fields(s);
}

// [[Rcpp::export]]
List cpp_bstats_frequencies(IntegerMatrix table, NumericVector scale1, NumericVector scale2,
                            std::string id1, std::string id2, std::string name)
{
    const int nr = table.nrow(), nc = table.ncol();
    std::vector<int> t(static_cast<std::size_t>(nr) * nc);
    // R stores a matrix by columns, while the table is handed over as one flat array laid out by
    // rows, so it is copied cell by cell. In a 2 x 3 table, row 1, column 0 goes to index 1 * 3 +
    // 0 = 3, though R keeps it at index 1. The casts make the products in std::size_t rather than
    // int.
    for (int i = 0; i < nr; i++)
        for (int j = 0; j < nc; j++) t[static_cast<std::size_t>(i) * nc + j] = table(i, j);
    const char a = var_id(id1, "ids[1]"), b = var_id(id2, "ids[2]");
    auto s = std::make_shared<BSTATS>();
    Library guard;
    FdGet_BSTATS(name.c_str(), t.data(), nr, nc, scale1[0], scale1[1], scale1[2], scale2[0],
                 scale2[1], scale2[2], a, b, s.get());
    return bstats_fields(s);
}

// [[Rcpp::export]]
List cpp_read_frequencies(std::string file, int scorecol, int freqcol, NumericVector scale,
                          std::string id)
{
    const char c = var_id(id, "id");
    auto s = std::make_shared<USTATS>();
    Library guard;
    // The caller's column numbers go to the reader unchanged. They count from 1, as the column
    // arguments in cpp_read_fixed show.
    ReadFdGet_USTATS(file.c_str(), scorecol, freqcol, scale[0], scale[1], scale[2], c, s.get());
    return ustats_fields(s);
}

// [[Rcpp::export]]
List cpp_read_scores(std::string file, int col, NumericVector scale, std::string id)
{
    const char c = var_id(id, "id");
    auto s = std::make_shared<USTATS>();
    Library guard;
    ReadRawGet_USTATS(file.c_str(), col, scale[0], scale[1], scale[2], c, s.get());
    return ustats_fields(s);
}

// [[Rcpp::export]]
List cpp_read_bivariate(std::string file, int rowcol, int colcol, NumericVector scale1,
                        NumericVector scale2, std::string id1, std::string id2)
{
    const char a = var_id(id1, "ids[1]"), b = var_id(id2, "ids[2]");
    auto s = std::make_shared<BSTATS>();
    Library guard;
    ReadRawGet_BSTATS(file.c_str(), rowcol, colcol, scale1[0], scale1[1], scale1[2], scale2[0],
                      scale2[1], scale2[2], a, b, s.get());
    return bstats_fields(s);
}

// The fields (rows: first and last character position, real) of file
// written tab-separated to temp by the library's converter, then read: one
// field as a USTATS, two as a BSTATS. The record is named name.
// [[Rcpp::export]]
List cpp_read_fixed(std::string file, IntegerMatrix fields, NumericVector scale1,
                    NumericVector scale2, std::string id1, std::string id2, std::string name,
                    std::string temp)
{
    const std::vector<FIXED_FIELD> f = fixed_fields(fields);
    Library guard;
    // A single field needs only scale1 and id1; scale2 and id2 are ignored on this path. The
    // conversion must finish before the read, because the reader opens temp, where the field is
    // now column 1.
    if (f.size() == 1) {
        const char c = var_id(id1, "id");
        auto s = std::make_shared<USTATS>();
        convert_fixed_columns(file.c_str(), 1, f.data(), temp.c_str());
        ReadRawGet_USTATS(temp.c_str(), 1, scale1[0], scale1[1], scale1[2], c, s.get());
        // The reader was given the path of the temporary file, so the caller's name is put into
        // the record afterwards. This has to come before ustats_fields, which copies filename into
        // the list.
        s->filename = name;
        return ustats_fields(s);
    }
    const char a = var_id(id1, "ids[1]"), b = var_id(id2, "ids[2]");
    auto s = std::make_shared<BSTATS>();
    // For two fields, the first row of fields becomes column 1 and the second column 2, matching
    // the 1 and 2 passed to the reader below. Swapping the rows therefore swaps the variables,
    // while the scales and ids stay where they are.
    convert_fixed_columns(file.c_str(), static_cast<int>(f.size()), f.data(), temp.c_str());
    ReadRawGet_BSTATS(temp.c_str(), 1, 2, scale1[0], scale1[1], scale1[2], scale2[0], scale2[1],
                      scale2[2], a, b, s.get());
    s->filename = name;
    return bstats_fields(s);
}

// [[Rcpp::export]]
std::string cpp_ustats_report(SEXP ptr, std::string title)
{
    auto s = get_handle<USTATS>(ptr, "x");
    return capture([&](std::FILE* fp) { Print_UnivStats(fp, title.c_str(), s.get()); });
}

// [[Rcpp::export]]
std::string cpp_bstats_report(SEXP ptr, std::string title, bool tables)
{
    // Recovers the record from the ptr entry that bstats_fields made and keeps it in a local while
    // the report is written, so the raw pointer given to the printer stays valid. The library
    // takes the tables switch as an int.
    auto b = get_handle<BSTATS>(ptr, "x");
    return capture(
        [&](std::FILE* fp) { Print_BivStats(fp, title.c_str(), b.get(), tables ? 1 : 0); });
}

// [[Rcpp::export]]
double cpp_kr21(int nitems, double mean, double sd)
{
    Library guard;
    return reliability_kr21(nitems, mean, sd);
}

// [[Rcpp::export]]
double cpp_kr20(std::string file, IntegerVector items)
{
    std::vector<FIXED_FIELD> f;
    // Each item is a field one character wide, so its first and last positions are equal and the
    // real flag is 0: item position 12 becomes {0, 12, 12}. The fields follow the order of items,
    // and their number is the item count passed on.
    for (int pos : items) f.push_back({0, pos, pos});
    Library guard;
    return reliability_kr20(file.c_str(), static_cast<int>(f.size()), f.data());
}

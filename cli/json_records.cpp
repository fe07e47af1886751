/*
 * Turns the library's result records into JSON objects with one writer per record, and builds the
 * frame that opens a results file. A record's object starts with a "record" key naming its type,
 * and its other keys follow in the order they are assigned, because Json is the ordered variant.
 * The writers only read their arguments and share no state. Small templates in the unnamed
 * namespace convert pointers, vectors and matrices. Writers that also take an INALL use it for the
 * number of methods, the labels and the score range, so it must belong to the same run as the
 * results.
 */
#include "json_records.hpp"

namespace scorelink::cli {

namespace {

// A zero character means the code is unset and becomes an empty string, not a string holding a
// NUL; 'R' becomes "R".
Json code(char c) { return c ? std::string(1, c) : std::string(); }

// The caller must pass at least four doubles in exactly this order; nothing here can check the
// length.
Json moments(const double* m)
{
    Json j;
    j["mean"] = m[0];
    j["sd"] = m[1];
    j["skewness"] = m[2];
    j["kurtosis"] = m[3];
    return j;
}

template <class T>
Json array(const T* v, std::size_t n)
{
    // Starting from an explicit array makes n = 0 come out as []; a default-constructed Json would
    // stay null. With n = 0 the pointer is not read, so it may be null.
    Json j = Json::array();
    for (std::size_t i = 0; i < n; i++) j.push_back(v[i]);
    return j;
}

template <class T>
Json array(const std::vector<T>& v)
{
    // The length comes from the vector itself, not from a count field of the record.
    return array(v.data(), v.size());
}

template <class T>
Json rows(const Matrix<T>& m)
{
    // The result is row-major: the outer index is the matrix row and each inner array has cols()
    // values. A matrix without rows gives [].
    Json j = Json::array();
    for (int i = 0; i < m.rows(); i++) j.push_back(array(m[i], static_cast<std::size_t>(m.cols())));
    return j;
}

std::size_t ncat_x(const INALL& inall)
{
    // Gives the length of arrays held as bare pointers, such as xfd. Note the argument order:
    // nscores takes max before min.
    return static_cast<std::size_t>(nscores(inall.max, inall.min, inall.inc));
}

// A matrix with one row per method, written under name in each method's
// object; rows of moments become moment objects.
struct MethodRows {
    // Used directly as the JSON key, so it must differ from "label" and from the other names in
    // the same list.
    const char* name;
    // Borrowed, not owned: the matrix has to live until methods() returns.
    const Matrix<double>* m;
    // The default lets a two-value entry such as {"eraw", &r.eraw} mean a plain array; moment
    // matrices add a third value, true, and need at least four columns.
    bool moments = false;
};

// One object per method: its label and its row of each matrix.
Json methods(const INALL& inall, const std::vector<MethodRows>& mats)
{
    Json list = Json::array();
    // An object is pushed for every k, even when matrices are skipped, so element k of the list is
    // method k. The bootstrap writers rely on this when they add their averages afterwards.
    for (int k = 0; k < inall.nmeth; k++) {
        Json one;
        one["label"] = method_label(inall, k);
        for (const MethodRows& c : mats) {
            // A matrix with too few rows has its key left out of this method's object instead of
            // being read past its end. An empty matrix therefore leaves no key in any of them.
            if (c.m->rows() <= k) continue;
            if (c.moments)
                one[c.name] = moments((*c.m)[k]);
            else
                one[c.name] = array((*c.m)[k], static_cast<std::size_t>(c.m->cols()));
        }
        list.push_back(one);
    }
    return list;
}

// The fields the univariate and bivariate log-linear fits share.
template <class Fit>
void loglinear_fit(const Fit& f, Json& j)
{
    // Keys are appended to the caller's object, so the place of the call decides where this block
    // appears. Any Fit with these member names compiles; the array lengths come from its vectors.
    j["Beta"] = array(f.Beta);
    j["ap"] = f.ap;
    j["n_mts"] = array(f.n_mts);
    j["m_mts"] = array(f.m_mts);
    j["n_mts_raw"] = array(f.n_mts_raw);
    j["m_mts_raw"] = array(f.m_mts_raw);
    j["nit"] = f.nit;
    j["max_nit"] = f.max_nit;
    j["rel_crit"] = f.rel_crit;
    j["raw_crit"] = f.raw_crit;
    j["scale"] = f.scale;
    j["crit"] = f.crit;
    j["lrchisq"] = f.lrchisq;
    j["nzero"] = f.nzero;
}

// Elements 1..n of a 1-based array.
Json from_one(const std::vector<double>& v, int n)
{
    Json j = Json::array();
    // Element 0 is skipped, and both n and the vector's size bound the loop. With n = 4, a vector
    // of size 5 yields v[1] to v[4], while one of size 3 yields only v[1] and v[2].
    for (int i = 1; i <= n && static_cast<std::size_t>(i) < v.size(); i++) j.push_back(v[i]);
    return j;
}

}  // namespace

Json json_document(const std::string& command, const std::vector<std::string>& arguments)
{
    Json j;
    j["format"] = "scorelink-results";
    j["version"] = json_schema_version;
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array of arrays.
    j["program"] = {{"name", "scorelink"}, {"version", SCORELINK_VERSION}};
    j["command"] = command;
    j["arguments"] = arguments;
    return j;
}

std::string method_label(const INALL& inall, int k)
{
    std::string s(inall.names[k]);
    // Only leading blanks are dropped; trailing ones stay. "  abc " becomes "abc ", and a label of
    // blanks alone becomes an empty string.
    const std::size_t a = s.find_first_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a);
}

Json json_ustats(const USTATS& s)
{
    Json j;
    j["record"] = "USTATS";
    j["filename"] = s.filename;
    j["varid"] = code(s.varid);
    j["n"] = s.n;
    j["data_min"] = s.data_min;
    j["data_max"] = s.data_max;
    j["min"] = s.min;
    j["max"] = s.max;
    j["inc"] = s.inc;
    j["ncat"] = s.ncat;
    j["fd"] = array(s.fd);
    j["cumfd"] = array(s.cumfd);
    j["rfd"] = array(s.rfd);
    j["crfd"] = array(s.crfd);
    j["prd"] = array(s.prd);
    j["mts"] = moments(s.mts);
    return j;
}

Json json_bstats(const BSTATS& b)
{
    Json j;
    j["record"] = "BSTATS";
    j["filename"] = b.filename;
    j["n"] = b.n;
    j["varid1"] = code(b.varid1);
    j["data_min1"] = b.data_min1;
    j["data_max1"] = b.data_max1;
    j["min1"] = b.min1;
    j["max1"] = b.max1;
    j["inc1"] = b.inc1;
    j["ncat1"] = b.ncat1;
    j["fd1"] = array(b.fd1);
    j["cumfd1"] = array(b.cumfd1);
    j["rfd1"] = array(b.rfd1);
    j["crfd1"] = array(b.crfd1);
    j["prd1"] = array(b.prd1);
    j["mts1"] = moments(b.mts1);
    j["varid2"] = code(b.varid2);
    j["data_min2"] = b.data_min2;
    j["data_max2"] = b.data_max2;
    j["min2"] = b.min2;
    j["max2"] = b.max2;
    j["inc2"] = b.inc2;
    j["ncat2"] = b.ncat2;
    j["fd2"] = array(b.fd2);
    j["cumfd2"] = array(b.cumfd2);
    j["rfd2"] = array(b.rfd2);
    j["crfd2"] = array(b.crfd2);
    j["prd2"] = array(b.prd2);
    j["mts2"] = moments(b.mts2);
    // The two margins come first, told apart by the suffixes 1 and 2; from here on the values
    // describe both variables jointly.
    j["bfd"] = rows(b.bfd);
    j["cov12"] = b.cov12;
    j["corr12"] = b.corr12;
    j["bp12"] = rows(b.bp12);
    return j;
}

Json json_inall(const INALL& inall)
{
    Json j;
    j["record"] = "INALL";
    j["design"] = code(inall.design);
    j["method"] = code(inall.method);
    j["smooth"] = code(inall.smooth);
    j["xfile"] = inall.xfile;
    j["yfile"] = inall.yfile;
    j["xyfile"] = inall.xyfile;
    j["w1"] = inall.w1;
    j["anchor"] = inall.anchor;
    j["rv1"] = inall.rv1;
    j["rv2"] = inall.rv2;
    j["nmeth"] = inall.nmeth;
    Json names = Json::array();
    // Goes through method_label, so these names match the "label" values that methods() writes.
    for (int k = 0; k < inall.nmeth; k++) names.push_back(method_label(inall, k));
    j["names"] = names;
    j["min"] = inall.min;
    j["max"] = inall.max;
    j["inc"] = inall.inc;
    j["n"] = inall.n;
    // A null xfd leaves the key out. The pointer carries no length, so min, max and inc must
    // describe the array it points to.
    if (inall.xfd) j["xfd"] = array(inall.xfd, ncat_x(inall));
    j["minp"] = inall.minp;
    j["maxp"] = inall.maxp;
    j["incp"] = inall.incp;
    j["yct_file"] = inall.yct_file;
    // Row 0 holds the raw scores and row 1 the scale scores, so a table that is not empty needs at
    // least two rows. Both arrays have the same length and pair up by index.
    if (!inall.yct.empty()) {
        const auto cols = static_cast<std::size_t>(inall.yct.cols());
        j["yct"] = {{"raw", array(inall.yct[0], cols)}, {"scale", array(inall.yct[1], cols)}};
    }
    j["ss_digit"] = inall.ss_digit;
    j["ss_low"] = inall.ss_low;
    j["ss_high"] = inall.ss_high;
    j["nboot"] = inall.nboot;
    return j;
}

Json json_raweq(const INALL& inall, const RAWEQ_RESULTS& r)
{
    Json j;
    j["record"] = "RAWEQ_RESULTS";
    Json scores = Json::array();
    // The scores are recomputed from the range and not stored in the results; min 10 and inc 0.5
    // start the list with 10, 10.5, 11.
    for (std::size_t i = 0; i < ncat_x(inall); i++)
        scores.push_back(index_score(static_cast<int>(i), inall.min, inall.inc));
    j["scores"] = scores;
    // Only mts carries the moments flag; eraw is written as one plain array per method.
    j["methods"] = methods(inall, {{"eraw", &r.eraw}, {"mts", &r.mts, true}});
    // These arrays have a fixed length of four, whatever nmeth is.
    j["a"] = array(r.a, 4);
    j["b"] = array(r.b, 4);
    j["msx"] = array(r.msx, 4);
    j["msy"] = array(r.msy, 4);
    j["ssx"] = array(r.ssx, 4);
    j["ssy"] = array(r.ssy, 4);
    j["gamma1"] = array(r.gamma1, 4);
    j["gamma2"] = array(r.gamma2, 4);
    // The two matrices are tested separately, so either key can appear without the other.
    if (!r.fxs.empty()) j["fxs"] = rows(r.fxs);
    if (!r.gys.empty()) j["gys"] = rows(r.gys);
    return j;
}

Json json_sseq(const INALL& inall, const SSEQ_RESULTS& s)
{
    Json j;
    j["record"] = "SSEQ_RESULTS";
    // The moments are written only when there is an X frequency distribution, the same condition
    // under which json_inall writes "xfd". Readers must expect both sets of keys.
    if (inall.xfd)
        j["methods"] = methods(inall, {{"essu", &s.essu},
                                       {"essr", &s.essr},
                                       {"umts", &s.umts, true},
                                       {"rmts", &s.rmts, true}});
    else
        j["methods"] = methods(inall, {{"essu", &s.essu}, {"essr", &s.essr}});
    return j;
}

Json json_boot_raw(const INALL& inall, const BOOT_RAW_SE& b)
{
    Json j;
    j["record"] = "BOOT_RAW_SE";
    j["nboot"] = inall.nboot;
    j["methods"] = methods(inall, {{"mean", &b.mean}, {"bse", &b.bse}});
    // One number per method, not a matrix row, so it is added once methods() has built the list.
    // ave_bse needs at least nmeth elements.
    for (int k = 0; k < inall.nmeth; k++) j["methods"][k]["ave_bse"] = b.ave_bse[k];
    return j;
}

Json json_boot_ss(const INALL& inall, const BOOT_SS_SE& b)
{
    Json j;
    j["record"] = "BOOT_SS_SE";
    j["nboot"] = inall.nboot;
    // With ss_digit at zero or below, the keys for rounded scale scores (meanr, bser, ave_bser)
    // are left out altogether, not written empty.
    const bool rounded = inall.ss_digit > 0;
    if (rounded)
        j["methods"] = methods(inall, {{"meanu", &b.meanu}, {"bseu", &b.bseu},
                                       {"meanr", &b.meanr}, {"bser", &b.bser}});
    else
        j["methods"] = methods(inall, {{"meanu", &b.meanu}, {"bseu", &b.bseu}});
    for (int k = 0; k < inall.nmeth; k++) {
        j["methods"][k]["ave_bseu"] = b.ave_bseu[k];
        if (rounded) j["methods"][k]["ave_bser"] = b.ave_bser[k];
    }
    return j;
}

Json json_bb_fit(const BB_FIT& f)
{
    Json j;
    j["record"] = "BB_FIT";
    j["nitems"] = f.nitems;
    j["n"] = f.n;
    j["nparm"] = f.nparm;
    j["rel"] = f.rel;
    j["lordk"] = f.lordk;
    // The order of parm is fixed: the two shape parameters, then the lower and upper limits.
    j["parm"] = {{"alpha", f.parm[0]}, {"beta", f.parm[1]}, {"lower", f.parm[2]},
                 {"upper", f.parm[3]}};
    j["rmoments"] = moments(f.rmoments);
    j["fmoments"] = moments(f.fmoments);
    j["tmoments"] = moments(f.tmoments);
    j["lrchi2"] = f.lrchi2;
    j["pchi2"] = f.pchi2;
    j["nmoments"] = f.nmoments;
    j["density"] = array(f.density);
    j["crfd"] = array(f.crfd);
    j["prd"] = array(f.prd);
    return j;
}

Json json_ull_fit(const ULL_FIT& f)
{
    Json j;
    j["record"] = "ULL_FIT";
    j["n"] = f.n;
    j["ns"] = f.ns;
    j["min"] = f.min;
    j["inc"] = f.inc;
    j["c"] = f.c;
    loglinear_fit(f, j);
    // nct is a bare pointer with ns elements and is left out when null; mct is a vector and is
    // always written.
    if (f.nct) j["nct"] = array(f.nct, static_cast<std::size_t>(f.ns));
    j["mct"] = array(f.mct);
    j["density"] = array(f.density);
    j["crfd"] = array(f.crfd);
    j["prd"] = array(f.prd);
    return j;
}

Json json_bll_fit(const BLL_FIT& f)
{
    Json j;
    j["record"] = "BLL_FIT";
    j["anchor"] = f.anchor;
    j["n"] = f.n;
    j["nsu"] = f.nsu;
    j["minu"] = f.minu;
    j["incu"] = f.incu;
    j["nsv"] = f.nsv;
    j["minv"] = f.minv;
    j["incv"] = f.incv;
    j["ns"] = f.ns;
    j["cu"] = f.cu;
    j["cv"] = f.cv;
    j["cuv"] = f.cuv;
    j["cpm"] = rows(f.cpm);
    j["nc"] = f.nc;
    // Places the shared fit fields between the design of the model and the distributions derived
    // from it.
    loglinear_fit(f, j);
    j["nsx"] = f.nsx;
    j["minx"] = f.minx;
    j["incx"] = f.incx;
    j["bfd"] = rows(f.bfd);
    j["fd_x"] = array(f.fd_x);
    j["density_x"] = array(f.density_x);
    j["crfd_x"] = array(f.crfd_x);
    j["prd_x"] = array(f.prd_x);
    j["fd_v"] = array(f.fd_v);
    j["density_v"] = array(f.density_v);
    j["crfd_v"] = array(f.crfd_v);
    j["prd_v"] = array(f.prd_v);
    return j;
}

Json json_cubspl_fit(const CUBSPL_FIT& f)
{
    Json j;
    j["record"] = "CUBSPL_FIT";
    j["ns"] = f.ns;
    j["s"] = f.s;
    j["prlow"] = f.prlow;
    j["prhigh"] = f.prhigh;
    j["low"] = f.low;
    j["high"] = f.high;
    j["nparm"] = f.nparm;
    const auto ns = static_cast<std::size_t>(f.ns);
    // Both pointers must have ns elements when set, and each is checked on its own.
    if (f.eraw) j["eraw"] = array(f.eraw, ns);
    if (f.se) j["se"] = array(f.se, ns);
    // The coefficients of the nparm - 1 intervals, one block per power.
    const std::size_t k = f.nparm > 1 ? static_cast<std::size_t>(f.nparm - 1) : 0;
    // Example: nparm = 5 gives k = 4, so v0 takes elements 0 to 3, v1 4 to 7, v2 8 to 11 and v3 12
    // to 15. An nparm of 1 or less gives k = 0, which avoids turning a negative count into a huge
    // unsigned one. If cmat holds fewer than 4k values, all four blocks are [].
    Json cmat;
    const char* blocks[] = {"v0", "v1", "v2", "v3"};
    for (std::size_t b = 0; b < 4; b++)
        cmat[blocks[b]] = f.cmat.size() >= 4 * k ? array(f.cmat.data() + b * k, k) : Json::array();
    j["cmat"] = cmat;
    j["eeq"] = array(f.eeq);
    if (!f.inverse.empty()) j["inverse"] = array(f.inverse);
    return j;
}

Json json_irt_forms(const IRT_FORMS& f)
{
    Json j;
    j["record"] = "IRT_FORMS";
    j["n_new_items"] = f.n_new_items;
    j["n_old_items"] = f.n_old_items;
    j["n_common"] = f.n_common;
    j["n_new_theta"] = f.n_new_theta;
    j["n_old_theta"] = f.n_old_theta;
    j["min_new"] = f.min_new;
    j["max_new"] = f.max_new;
    j["inc_new"] = f.inc_new;
    j["min_old"] = f.min_old;
    j["max_old"] = f.max_old;
    j["inc_old"] = f.inc_old;
    // Points and weights of a group share one count, so element i of one belongs to element i of
    // the other.
    j["new_theta"] = from_one(f.new_theta, f.n_new_theta);
    j["new_weight"] = from_one(f.new_weight, f.n_new_theta);
    j["old_theta"] = from_one(f.old_theta, f.n_old_theta);
    j["old_weight"] = from_one(f.old_weight, f.n_old_theta);
    return j;
}

Json json_irt_setup(const IRT_SETUP& s)
{
    Json j;
    j["record"] = "IRT_SETUP";
    j["method"] = code(s.method);
    j["ItemNewFile"] = s.ItemNewFile;
    j["ItemOldFile"] = s.ItemOldFile;
    j["DistNewFile"] = s.DistNewFile;
    j["DistOldFile"] = s.DistOldFile;
    return j;
}

Json json_irt_fitdist(const IRT_FITDIST& f)
{
    Json j;
    j["record"] = "IRT_FITDIST";
    j["nRaws"] = f.nRaws;
    j["raw"] = array(f.raw);
    j["fd_new_group"] = array(f.fd_new_group);
    j["fd_old_group"] = array(f.fd_old_group);
    j["fd_synthetic"] = array(f.fd_synthetic);
    // Rows 0, 1 and 2 of mts follow the same group order as the three fd arrays above.
    j["mts"] = {{"new_group", moments(f.mts[0])},
                {"old_group", moments(f.mts[1])},
                {"synthetic", moments(f.mts[2])}};
    return j;
}

Json json_irt_eqresult(const IRT_EQRESULT& r, char method)
{
    // 'A' turns on both sets. The test is case-sensitive, and any other letter leaves just the
    // record name and nRaws.
    const bool true_score = method == 'T' || method == 'A';
    const bool observed = method == 'O' || method == 'A';
    Json j;
    j["record"] = "IRT_EQRESULT";
    j["nRaws"] = r.nRaws;
    if (true_score) {
        j["low_new"] = r.low_new;
        j["low_old"] = r.low_old;
        j["theta"] = array(r.theta);
        j["tse"] = array(r.tse);
    }
    if (observed) j["ose"] = array(r.ose);
    // Stricter than the block above: method T gets its tse array but no mts_tse.
    if (method == 'A') j["mts_tse"] = moments(r.mts_tse);
    if (observed) j["mts_ose"] = moments(r.mts_ose);
    return j;
}

}  // namespace scorelink::cli

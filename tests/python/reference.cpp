// The C++ side of the Python package's tests: every family of analyses on
// the sample data, called as a C++ program calls them. Run in a directory
// holding copies of the sample data; writes each report to <name>.out and
// the numbers to numbers.txt, one array per line: key, rows, columns and the
// values with 17 significant digits. tests/python/test_families.py makes the
// same analyses through the package and compares.
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <scorelink/scorelink.hpp>

using namespace scorelink;

namespace {

// Every put writes here, so main opens it before the first analysis and closes it after the last.
// The order of the calls in main is the order of the lines in the file.
std::FILE* numbers = nullptr;

// stride is the distance in v from one row's start to the next and may exceed cols, in which case
// the rest of each row is skipped. Seventeen significant digits are enough for a double to be read
// back as the same value.
void put(const std::string& key, int rows, int cols, const double* v, std::size_t stride)
{
    std::fprintf(numbers, "%s %d %d", key.c_str(), rows, cols);
    for (int i = 0; i < rows; i++)
        for (int j = 0; j < cols; j++) std::fprintf(numbers, " %.17g", v[i * stride + j]);
    std::fprintf(numbers, "\n");
}

// With a single row the stride is only ever multiplied by 0, so any value would do.
void put(const std::string& key, const double* v, int n) { put(key, 1, n, v, n); }
void put(const std::string& key, const std::vector<double>& v)
{
    // A vector is written as one row, so an empty one leaves a line with sizes 1 and 0 and no
    // values.
    put(key, v.data(), static_cast<int>(v.size()));
}
void put(const std::string& key, double v) { put(key, &v, 1); }
void put(const std::string& key, const Matrix<double>& m, int rows, int cols)
{
    // The stride is the matrix's full width, so a matrix larger than rows x cols still yields its
    // top left block, row by row.
    put(key, rows, cols, m.data(), m.cols());
}

// The report written by print, in the file name.
template <class Print>
void report(const char* name, Print&& print)
{
    // Mode "w" empties an existing file, so everything meant for one report has to be printed
    // within one call. The file is closed before returning, and print must not keep the pointer.
    std::FILE* f = std::fopen(name, "w");
    print(f);
    std::fclose(f);
}

// nscores takes the maximum first. Scores 0 to 40 by 1 count as 41, both ends included.
int ncat(const INALL& in) { return nscores(in.max, in.min, in.inc); }

// The number of methods and of scores comes from in, so in must be the settings record filled by
// the same run as r. The lines for a and b hold four values whatever nmeth is.
void put_run(const std::string& key, const INALL& in, const RAWEQ_RESULTS& r)
{
    put(key + ".eraw", r.eraw, in.nmeth, ncat(in));
    put(key + ".mts", r.mts, in.nmeth, 4);
    put(key + ".a", r.a, 4);
    put(key + ".b", r.b, 4);
}

void put_scale(const std::string& key, const INALL& in, const SSEQ_RESULTS& s)
{
    put(key + ".essu", s.essu, in.nmeth, ncat(in));
    put(key + ".essr", s.essr, in.nmeth, ncat(in));
    put(key + ".umts", s.umts, in.nmeth, 4);
    put(key + ".rmts", s.rmts, in.nmeth, 4);
}

// s is null when the bootstrap ran without scale scores. The three scale keys are then missing
// from the file rather than written as zeros.
void put_boot(const std::string& key, const INALL& in, const BOOT_RAW_SE& b,
              const BOOT_SS_SE* s)
{
    put(key + ".bse", b.bse, in.nmeth, ncat(in));
    put(key + ".mean", b.mean, in.nmeth, ncat(in));
    put(key + ".ave_bse", b.ave_bse);
    if (!s) return;
    put(key + ".bseu", s->bseu, in.nmeth, ncat(in));
    put(key + ".bser", s->bser, in.nmeth, ncat(in));
    put(key + ".ave_bseu", s->ave_bseu);
}

// Works in two steps: the two fields of each record, in columns 37-38 and 39-40, are first copied
// to temp, and temp is then read as an ordinary file with the scores in columns 1 and 2. The first
// score runs from 0 to 36 and the second, on the common items, from 0 to 12.
void read_common_items(const char* file, const char* temp, char id, BSTATS* b)
{
    const FIXED_FIELD fields[2] = {{0, 37, 38}, {0, 39, 40}};
    convert_fixed_columns(file, 2, fields, temp);
    ReadRawGet_BSTATS(temp, 1, 2, 0, 36, 1, 0, 12, 1, id, 'V', b);
    // Set after the read, which was given temp, so that the record names the data file and not the
    // intermediate one.
    b->filename = file;
}

const char* const kTitle = "reference";

}  // namespace

int main()
{
    numbers = std::fopen("numbers.txt", "w");

    // Random groups, without and with presmoothing.
    USTATS x, y;
    ReadFdGet_USTATS("vetramathfreq.dat", 1, 2, 0, 40, 1, 'X', &x);
    ReadFdGet_USTATS("vetramathyfreq.dat", 1, 2, 0, 40, 1, 'Y', &y);
    report("stats_x.out", [&](std::FILE* f) { Print_UnivStats(f, kTitle, &x); });
    put("x.prd", x.prd);
    put("x.mts", x.mts, 4);
    // One file is held open across the loop because report would empty it for each method, leaving
    // only the last.
    std::FILE* rg_report = std::fopen("rg.out", "w");
    for (char m : {'M', 'L', 'E'}) {
        // New records for each method, so nothing from the previous equating carries over.
        INALL in;
        RAWEQ_RESULTS r;
        Wrapper_RGEquate('R', m, 'N', &x, &y, 0, &in, &r);
        Print_RGEquate(rg_report, kTitle, &in, &r);
        put_run(std::string("rg.") + m, in, r);
    }
    std::fclose(rg_report);

    BB_FIT bbx, bby;
    // The fits are made once from x and y and then passed to the equating along with them, so each
    // fit must stay paired with the distribution it came from.
    Wrapper_Smooth_BetaBin(&x, 4, 0.91, &bbx);
    Wrapper_Smooth_BetaBin(&y, 4, 0.90, &bby);
    put("bbx.density", bbx.density);
    put("bbx.parm", bbx.parm, 4);
    put("bbx.fmoments", bbx.fmoments, 4);
    {
        INALL in;
        RAWEQ_RESULTS r;
        Wrapper_RGBetaBin('R', 'E', 'B', &x, &y, &bbx, &bby, 0, &in, &r);
        report("rg_betabin.out", [&](std::FILE* f) {
            Print_Smooth_BetaBin(f, kTitle, &x, &bbx);
            Print_RGBetaBin(f, kTitle, &in, &r);
        });
        put_run("rg_betabin", in, r);
    }

    ULL_FIT ullx, ully;
    // Only the X fit is traced; the Y fit gets a null pointer in place of the file.
    std::FILE* trace = std::fopen("ullx_trace.out", "w");
    Wrapper_Smooth_UniLL(&x, 6, 1, 1, 1, 0.000001, trace, &ullx);
    std::fclose(trace);
    Wrapper_Smooth_UniLL(&y, 6, 1, 1, 1, 0.000001, nullptr, &ully);
    put("ullx.density", ullx.density);
    put("ullx.Beta", ullx.Beta);
    put("ullx.lrchisq", ullx.lrchisq);
    {
        INALL in;
        RAWEQ_RESULTS r;
        Wrapper_RGLogLin('R', 'E', 'L', &x, &y, &ullx, &ully, 0, &in, &r);
        report("rg_loglinear.out", [&](std::FILE* f) {
            Print_Smooth_UniLL(f, kTitle, &x, &ullx, 2, 2);
            Print_RGLogLin(f, kTitle, &in, &r);
        });
        put_run("rg_loglinear", in, r);
    }

    // Single group, without and with presmoothing.
    BSTATS xy;
    // Both scores are read from the same record, column 1 as X and column 2 as Y, so each person
    // contributes a pair.
    ReadRawGet_BSTATS("vetramathxy.dat", 1, 2, 0, 40, 1, 0, 40, 1, 'X', 'Y', &xy);
    report("stats_xy.out", [&](std::FILE* f) { Print_BivStats(f, kTitle, &xy, 1); });
    std::FILE* sg_report = std::fopen("sg.out", "w");
    for (char m : {'M', 'L', 'E'}) {
        INALL in;
        RAWEQ_RESULTS r;
        Wrapper_SGEquate('S', m, 'N', &xy, 0, &in, &r);
        Print_SGEquate(sg_report, kTitle, &in, &r);
        put_run(std::string("sg.") + m, in, r);
    }
    std::fclose(sg_report);
    BLL_FIT bllxy;
    // The 2 passed before this array counts pairs, not numbers: the four entries are the pairs (1,
    // 1) and (2, 1). The common-item fits further down pass 1 with a two-entry array.
    const int cpm_sg[4] = {1, 1, 2, 1};
    Wrapper_Smooth_BivLL(&xy, 0, 4, 4, 2, cpm_sg, 1, 1, 1, 0.000001, nullptr, &bllxy);
    put("bllxy.density_x", bllxy.density_x);
    // A second group for the counterbalanced design: the same persons' scores
    // in the other order of the columns.
    BSTATS xy2;
    // Only the column numbers are swapped; the labels stay 'X' and 'Y', so this record's X scores
    // come from column 2.
    ReadRawGet_BSTATS("vetramathxy.dat", 2, 1, 0, 40, 1, 0, 40, 1, 'X', 'Y', &xy2);
    BLL_FIT bllsg2;
    // Not used by the single-group equating that follows, but by the counterbalanced calls and
    // kernel_see_cb further down.
    Wrapper_Smooth_BivLL(&xy2, 0, 4, 4, 2, cpm_sg, 1, 1, 1, 0.000001, nullptr, &bllsg2);
    {
        INALL in;
        RAWEQ_RESULTS r;
        Wrapper_SGLogLin('S', 'E', 'L', &xy, &bllxy, 0, &in, &r);
        report("sg_loglinear.out", [&](std::FILE* f) {
            Print_Smooth_BivLL(f, kTitle, &xy, &bllxy, 0, 2, 0, 2);
            Print_SGLogLin(f, kTitle, &in, &r);
        });
        put_run("sg_loglinear", in, r);
    }

    // CINEG, without and with presmoothing; scale scores; bootstrap.
    BSTATS xv, yv;
    // Each form has its own intermediate file, so the second conversion does not overwrite the
    // first.
    read_common_items("mondatx.dat", "xv.tmp", 'X', &xv);
    read_common_items("mondaty.dat", "yv.tmp", 'Y', &yv);
    // Needs the moments of the 12 common items, so it has to follow the reading of xv and yv. The
    // equatings below reuse both values.
    const double rv1 = reliability_kr21(12, xv.mts2[0], xv.mts2[1]);
    const double rv2 = reliability_kr21(12, yv.mts2[0], yv.mts2[1]);
    std::FILE* cg_report = std::fopen("cineg.out", "w");
    for (char m : {'L', 'A'}) {
        INALL in;
        RAWEQ_RESULTS r;
        // The -1.0 stands where the mean equating below gives its weight of 0.3, and the 1 stands
        // where that call has 0 for an external anchor.
        Wrapper_CGEquate('C', m, 'N', -1.0, 1, rv1, rv2, &xv, &yv, 0, &in, &r);
        Print_CGEquate(cg_report, kTitle, &in, &r);
        put_run(std::string("cineg.") + m, in, r);
        if (m == 'A') {
            Print_SynthDensities(cg_report, kTitle, &in, &r);
            // The two rows of fxs are as long as the X score range and those of gys as long as the
            // Y range, so each takes its count from its own record.
            put("cineg.A.fxs", r.fxs, 2, xv.ncat1);
            put("cineg.A.gys", r.gys, 2, yv.ncat1);
        }
    }
    {
        // Mean equating with an external anchor and a given weight.
        INALL in;
        RAWEQ_RESULTS r;
        Wrapper_CGEquate('C', 'M', 'N', 0.3, 0, rv1, rv2, &xv, &yv, 0, &in, &r);
        Print_CGEquate(cg_report, kTitle, &in, &r);
        put_run("cineg.M", in, r);
    }
    std::fclose(cg_report);

    const int cpm[2] = {1, 1};
    BLL_FIT bllxv, bllyv;
    Wrapper_Smooth_BivLL(&xv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllxv);
    Wrapper_Smooth_BivLL(&yv, 1, 6, 6, 1, cpm, 1, 1, 1, 0.000001, nullptr, &bllyv);
    // The bivariate table is written whole, with total scores as rows and common-item scores as
    // columns.
    put("bllxv.bfd", bllxv.bfd, bllxv.nsx, bllxv.nsv);
    {
        INALL in;
        RAWEQ_RESULTS r;
        SSEQ_RESULTS s;
        Wrapper_CGLogLin('C', 'A', 'L', -1.0, 1, rv1, rv2, &xv, &yv, &bllxv, &bllyv, 0, &in, &r);
        // Has to follow the equating, since it converts the scores in r and adds the conversion
        // settings to the same in that the bootstrap then uses. Rounding is to whole scale scores,
        // held within 1 to 36.
        Wrapper_ESS(&in, &r, 0, 36, 1, "yctmondat.dat", 1, 1, 36, &s);
        put_run("cineg_loglinear", in, r);
        put_scale("cineg_loglinear.ss", in, s);

        // The seed is passed by address and advanced by the bootstrap, so it is a variable rather
        // than a constant.
        int seed = -20261221;
        BOOT_RAW_SE braw;
        BOOT_SS_SE bss;
        Wrapper_BootLoopThreads(&in, 200, &seed, &braw, &bss, 3);
        put_boot("cineg_loglinear.boot", in, braw, &bss);
        // Written after the loop, so this is the seed as the bootstrap left it; the comparison
        // thus also covers how far the random stream moved. The int becomes a double without loss.
        put("cineg_loglinear.boot.next_seed", seed);
        report("cineg_loglinear.out", [&](std::FILE* f) {
            Print_Smooth_BivLL(f, kTitle, &xv, &bllxv, 0, 1, 0, 2);
            Print_Smooth_BivLL(f, kTitle, &yv, &bllyv, 0, 1, 0, 2);
            Print_CGLogLin(f, kTitle, &in, &r);
            Print_EquatedSS(f, kTitle, &in, &s);
            Print_BootRawSE(f, kTitle, &in, &r, &braw, 1);
            Print_BootSSSE(f, kTitle, &in, &s, &bss, 1);
        });
    }

    // Kernel and continuized log-linear equating through the same fits, and
    // the delta-method standard errors of kernel equating.
    {
        // The flag picks one of two wrappers in each conditional call below. That works only while
        // the two wrappers of a pair have the same parameter types, because both arms must yield
        // one function pointer type.
        const struct {
            const char* key;
            bool kernel;
        } families[] = {{"kernel", true}, {"cll", false}};
        std::FILE* f = std::fopen("continuized.out", "w");
        for (const auto& fam : families) {
            const std::string k = fam.key;
            INALL rg, sg, cb, cg;
            RAWEQ_RESULTS rr, sr, cbr, cr;
            (fam.kernel ? Wrapper_RGKernel : Wrapper_RGContLL)('R', 'E', 'L', &x, &y, &ullx,
                                                               &ully, 0, &rg, &rr);
            (fam.kernel ? Wrapper_SGKernel : Wrapper_SGContLL)('S', 'E', 'L', &xy, &bllxy, 0, &sg,
                                                               &sr);
            // The counterbalanced wrappers receive fits but no score record, so the range,
            // frequencies and count are filled in by hand. put_run later derives its 41 columns
            // from min, max and inc.
            cb.min = 0;
            cb.max = 40;
            cb.inc = 1;
            // Only a pointer is stored, so xy must outlive cb and its frequencies must not be
            // resized meanwhile.
            cb.xfd = xy.fd1.data();
            cb.n = xy.n;
            // Group 1's weight 0.3 for X and 0.6 for Y (the kernel wrapper takes
            // group 2's for Y).
            (fam.kernel ? Wrapper_CBKernel : Wrapper_CBContLL)(
                'S', 'E', 'L', 0.3, fam.kernel ? 0.4 : 0.6, &bllxy, &bllsg2, 0, &cb, &cbr);
            (fam.kernel ? Wrapper_CGKernel : Wrapper_CGContLL)('C', 'H', 'L', -1.0, 1, 0.0, 0.0,
                                                               &xv, &yv, &bllxv, &bllyv, 0, &cg,
                                                               &cr);
            put_run(k + ".rg", rg, rr);
            put_run(k + ".sg", sg, sr);
            // The counterbalanced results go only to the numbers file; neither family prints a
            // report for them.
            put_run(k + ".cb", cb, cbr);
            put_run(k + ".cg", cg, cr);
            if (fam.kernel) {
                Print_RGKernel(f, kTitle, &rg, &rr);
                Print_SGKernel(f, kTitle, &sg, &sr);
                Print_CGKernel(f, kTitle, &cg, &cr);
                // Sized by score range: 41 for the scores 0 to 40 and 37 for the total scores 0 to
                // 36 of the common-item forms.
                std::vector<double> xs(41), eq(41), se(41), se_cg(37), eq_cg(37);
                for (int i = 0; i < 41; i++) xs[i] = i;
                // xs serves for both forms because X and Y share the range 0 to 40. Each of these
                // calls overwrites se, so it must be written out before the next one.
                kernel_see_rg(41, 6, x.n, xs.data(), ullx.density.data(), 41, 6, y.n, xs.data(),
                              ully.density.data(), eq.data(), se.data());
                put("kernel.rg.se", se);
                kernel_see_sg(&bllxy, eq.data(), se.data());
                put("kernel.sg.se", se);
                // The same pair as in the kernel call above: group 1's weight for X and group 2's
                // for Y.
                const double wts[2] = {0.3, 0.4};
                kernel_see_cb(&bllxy, &bllsg2, wts, eq.data(), se.data());
                put("kernel.cb.se", se);
                // Uses the weight held in cg after the kernel equating, so it cannot move ahead of
                // that call.
                kernel_see_pse(&bllxv, &bllyv, cg.w1, eq_cg.data(), se_cg.data());
                put("kernel.cg.se_fe", se_cg);
                kernel_see_chained(&bllxv, &bllyv, eq_cg.data(), se_cg.data());
                put("kernel.cg.se_chained", se_cg);
            } else {
                Print_RGContLL(f, kTitle, &rg, &rr);
                Print_SGContLL(f, kTitle, &sg, &sr);
                Print_CGContLL(f, kTitle, &cg, &cr);
            }
        }
        std::fclose(f);
    }

    // Scale scores and the bootstrap of random-groups equipercentile
    // equating, then postsmoothing.
    {
        INALL xy_in, yx_in;
        RAWEQ_RESULTS xy_r, yx_r;
        SSEQ_RESULTS s;
        // Equates in both directions, X to Y and Y to X, because the postsmoothing below takes
        // both runs.
        Wrapper_RGEquate('R', 'E', 'N', &x, &y, 0, &xy_in, &xy_r);
        Wrapper_RGEquate('R', 'E', 'N', &y, &x, 0, &yx_in, &yx_r);
        // The digit 2 rounds to tens, so 234 would become 230, and the results are held within 100
        // to 150.
        Wrapper_ESS(&xy_in, &xy_r, 0, 40, 1, "yctmath.dat", 2, 100, 150, &s);
        put_scale("rg.E.ss", xy_in, s);

        int seed = -15235;
        BOOT_RAW_SE b_xy, b_yx;
        BOOT_SS_SE bss;
        Wrapper_BootLoop(&xy_in, 500, &seed, &b_xy, &bss);
        // Continues with the seed the first loop left, so changing the order or the replications
        // of the first loop changes this one too. Only the X to Y run has scale scores, hence the
        // null pointer.
        Wrapper_BootLoop(&yx_in, 500, &seed, &b_yx, nullptr);
        put_boot("rg.E.boot", xy_in, b_xy, &bss);
        put_boot("rg.E.boot_yx", yx_in, b_yx, nullptr);
        report("rg_scale_boot.out", [&](std::FILE* f) {
            Print_EquatedSS(f, kTitle, &xy_in, &s);
            Print_BootRawSE(f, kTitle, &xy_in, &xy_r, &b_xy, 0);
            Print_BootSSSE(f, kTitle, &xy_in, &s, &bss, 0);
        });

        CUBSPL_FIT cub_xy, cub_yx;
        INALL in;
        RAWEQ_RESULTS r;
        // Row 0 holds the standard errors of the single method, one for each of the 41 scores. The
        // spans own nothing, so both bootstrap records must live through the call.
        Wrapper_Smooth_CubSpl('R', &xy_in, &xy_r, std::span<const double>(b_xy.bse[0], 41),
                              &cub_xy, &yx_in, &yx_r, std::span<const double>(b_yx.bse[0], 41),
                              &cub_yx, 0.5, 99.5, 0.1, 0, &in, &r);
        put_run("postsmooth", in, r);
        put("postsmooth.eeq_xy", cub_xy.eeq);
        put("postsmooth.inverse_yx", cub_yx.inverse);
        report("postsmooth.out", [&](std::FILE* f) {
            Print_Smooth_CubSpl(f, kTitle, &xy_in, &yx_in, &in, &r, 2);
        });
    }

    // IRT linking and equating.
    report("irt_link.out", [&](std::FILE* f) {
        // Keep this ahead of the equating below, which reads the .ST counterparts of the two X
        // files named here.
        Wrapper_IrtLink(f, kTitle, "irt_items_x.dat", "irt_items_y.dat", "irt_common_xy.dat",
                        "irt_theta_x.dat", "irt_theta_y.dat", 1, 2, 1, 1.0, 0.0, 1, 0, 0, 1.0, 0.0,
                        "SL", 0);
    });
    {
        IRT_FITDIST NewForm, OldForm;
        IRT_EQRESULT result;
        IRT_FORMS StInfo;
        IRT_SETUP setup;
        INALL in;
        RAWEQ_RESULTS r;
        SSEQ_RESULTS s;
        Wrapper_IrtEquate('C', 'A', 0.5, "irt_items_x.dat.ST", "irt_items_y.dat",
                          "irt_theta_x.dat.ST", "irt_theta_y.dat", &NewForm, &OldForm, &result,
                          &StInfo, nullptr, &setup, &in, &r);
        Wrapper_ESS(&in, &r, 0, 50, 1, "yctirt.dat", 1, 100, 150, &s);
        put_run("irt", in, r);
        put("irt.theta", result.theta);
        put("irt.fd_synthetic_new", NewForm.fd_synthetic);
        // Reads twelve values in one run from the first element, which needs the rows of mts to
        // lie one after another.
        put("irt.mts_old", &OldForm.mts[0][0], 12);
        put_scale("irt.ss", in, s);
        const double thetas[] = {-2.0, 0.0, 1.5};
        std::vector<double> tcc;
        for (double t : thetas) {
            // The values alternate new form, old form for each theta, six in all. The items and
            // their counts are filled by the equating, so this has to come after it.
            tcc.push_back(tcc_value(setup.NewItems.data(), StInfo.n_new_items, t));
            tcc.push_back(tcc_value(setup.OldItems.data(), StInfo.n_old_items, t));
        }
        put("irt.tcc", tcc);
        report("irt_equate.out", [&](std::FILE* f) {
            Print_IrtEquate(f, kTitle, &in, &r, 0);
            Print_EquatedSS(f, kTitle, &in, &s);
            Print_IrtScaleMoments(f, &in, &s, &NewForm, &OldForm);
        });
    }

    // Closing writes out whatever is still buffered, so it must follow the last put.
    std::fclose(numbers);
    return 0;
}

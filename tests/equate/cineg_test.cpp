// CINEG equating: agreement of the linear methods, frequency estimation, its
// modification, Braun-Holland and chained equipercentile equating with an
// independent computation, closed-form identities, edge cases and the
// program endings.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scorelink/equate.hpp"
#include "support/test_support.hpp"

namespace sl = scorelink;
using sl::testing::TempDir;
using sl::testing::write_file;

namespace {

using Table = std::vector<std::vector<int>>;

// Writes one "score anchor" line per person of the frequency table t (rows:
// total score 0.., columns: anchor score 0..) and reads it into b.
void load(const Table& t, const char* fname, sl::BSTATS* b)
{
    // People come out in ascending score and anchor order, and a cell of 0 writes no line. An
    // all-zero row such as the last one of kInt1 therefore leaves no trace in the text and
    // survives only through the scale limits given to the reader.
    std::string text;
    for (std::size_t x = 0; x < t.size(); x++)
        for (std::size_t v = 0; v < t[x].size(); v++)
            for (int k = 0; k < t[x][v]; k++)
                text += std::to_string(x) + " " + std::to_string(v) + "\n";
    write_file(fname, text);
    // The scale limits come from the shape of the table, not from the scores present. kInt1 has
    // nobody at 8, yet its nine rows give the scale 0..8 and nine categories. The anchor limit is
    // taken from the first row, so the rows of t must be equally long and t must not be empty.
    sl::ReadRawGet_BSTATS(fname, 1, 2, 0, static_cast<double>(t.size() - 1), 1, 0,
                          static_cast<double>(t[0].size() - 1), 1, 'X', 'V', b);
}

// Index k of each array is the method: 0 Tucker, 1 Levine observed score, 2 Levine true score, 3
// chained linear. Entries that a method does not define are held as 0, as with the synthetic means
// and deviations at k = 2.
struct Linear {
    double g1[4], g2[4], msx[4], msy[4], ssx[4], ssy[4], a[4], b[4];
};

// One data set and weight: the linear results ('L' and 'M') and the five
// equipercentile columns of method 'A' (FE, BH-FE, MFE, BH-MFE, ChainedE)
// with the synthetic densities, the two Braun-Holland lines {a, b} and the
// moments of the five columns under the X frequencies.
struct CaseRef {
    // Shown through SCOPED_TRACE, so a failed comparison says which data set and weight it belongs
    // to.
    const char* name;
    // Selects the fixture pair in pop1 and pop2 and is also passed on as the anchor argument, so
    // the data and the formula used always match.
    int internal;
    // The first value is what the call receives and the second is what in.w1 must hold afterwards.
    // They differ only in the -1 cases: the internal tables have 74 and 86 persons, so the stored
    // weight is 74/160 = 0.4625.
    double w1_arg, w1;
    Linear lin, mean;
    // The fxs vectors have one entry per X score and the gys vectors one per Y score, so with the
    // external anchor they hold 7 and 9 values. These lengths also decide how many entries
    // expect_near_all compares.
    std::vector<double> fe_fxs, fe_gys, mfe_fxs, mfe_gys;
    double bh_fe[2], bh_mfe[2];
    std::vector<double> eraw[5];
    // Mean, standard deviation, skewness and kurtosis per column. A Braun-Holland column is a line
    // in x, so it keeps the skewness and kurtosis of X: -0.25916 and 2.30471 appear in both such
    // rows of each internal case.
    double mts[5][4];
};

// Absolute, not relative, so the same bound serves slopes near 1 and densities near 0.
constexpr double kTol = 1e-8;
// The modified estimation columns in kCases were computed with exactly these two values. Changing
// either one means computing the mfe vectors, the bh_mfe lines and the matching eraw and mts rows
// again.
constexpr double kRv1 = 0.62, kRv2 = 0.71;

// Reference values computed independently from the formulas of the
// literature by tests/equate/oracle_cineg.py (its model is
// tests/equate/cineg_model.py; rerun with /usr/bin/python3 and it checks
// every value of kCases): Tucker, Levine observed and true score and chained linear from
// the moments; frequency estimation from the conditional distributions given
// the anchor (after mixing with 1e-10 of the uniform distribution); modified
// frequency estimation by evaluating each conditional distribution at the
// anchor location whose reliability-regressed value matches the other
// population's; percentile ranks and their inverse by the midpoint
// definitions. Internal anchor: X and Y 0..8, V 0..3 (x - v in 0..5);
// external anchor: X 0..6, Y 0..8, V 0..4, nobody in population 2 has V = 0.
// rv1 = 0.62, rv2 = 0.71. w1 = -1 stands for the sample-size weights.
// fixtures
const Table kInt1 = {{3, 0, 0, 0}, {2, 3, 0, 0}, {2, 4, 4, 0}, {5, 4, 3, 0}, {3, 6, 4, 1}, {2, 4, 6, 3}, {0, 0, 6, 5}, {0, 0, 3, 1}, {0, 0, 0, 0}};
// An internal anchor is part of the total, so column v has entries only in rows v to v + 5. Column
// 3, for example, starts at total 3 and ends at total 8. Edited cells must stay inside that band.
const Table kInt2 = {{1, 0, 0, 0}, {0, 4, 0, 0}, {2, 6, 2, 0}, {7, 7, 3, 1}, {2, 4, 2, 5}, {5, 5, 5, 3}, {0, 1, 3, 6}, {0, 0, 5, 4}, {0, 0, 0, 3}};
// Seven totals here against nine in kExt2, so mixing up the X and Y lengths in the equating shows
// up as a wrong size or value. There are 77 persons, and the first row gives 8/77 = 0.1038961, the
// first density of the external case with w1 = 1.
const Table kExt1 = {{5, 3, 0, 0, 0}, {5, 6, 3, 0, 0}, {3, 5, 3, 3, 0}, {0, 4, 6, 1, 0}, {0, 3, 5, 5, 0}, {0, 0, 1, 6, 3}, {0, 0, 2, 2, 3}};
// The zeros in column 0 must stay written out, because the number of anchor categories is read
// from the row length. With nobody at anchor 0, the conditional distribution there exists only
// thanks to the small uniform mixture; without it the division would be 0/0.
const Table kExt2 = {{0, 2, 3, 0, 0}, {0, 2, 4, 0, 0}, {0, 3, 2, 3, 0}, {0, 6, 4, 2, 0}, {0, 2, 7, 4, 0}, {0, 2, 7, 3, 3}, {0, 0, 5, 8, 2}, {0, 0, 2, 3, 6}, {0, 0, 0, 2, 4}};
// The order matters, since other tests pick kCases[1] and kCases[4] by position. With w1 = 1 the
// synthetic X density is population 1's own margin, for example 3/74 = 0.0405405 at score 0. The
// value 1.11e-11 at score 8 is the mixture alone, 1e-10 spread over nine scores. Chained results
// do not involve the weight, so they repeat across the three cases of a data set.
const CaseRef kCases[] = {
    {"Int w1=1", 1, 1.0, 1.0,
     {{1.073759667987172, 3.1026001405481387, 3.1026001405481387, 1.8252251633187406}, {0.9306872731530265, 3.1466851176248585, 3.1466851176248585, 1.7113093792746799}, {3.864864864864865, 3.864864864864865, 0.0, 3.864864864864865}, {4.123539239977596, 3.7809022382553636, 0.0, 4.002839656001526}, {1.7958234151762396, 1.7958234151762396, 0.0, 1.7958234151762396}, {1.7944876992666556, 1.2379927095760097, 0.0, 1.6837426503173347}, {0.999256209770796, 0.6893732975714179, 1.0142090424417152, 0.9375880925085803}, {0.26154902383641154, 1.1165676016955595, -0.13887865550585987, 0.37918837954944484}},
     {{1.073759667987172, 3.1026001405481387, 3.1026001405481387, 1.8252251633187406}, {0.9306872731530265, 3.1466851176248585, 3.1466851176248585, 1.7113093792746799}, {3.864864864864865, 3.864864864864865, 0.0, 3.864864864864865}, {4.123539239977596, 3.7809022382553636, 0.0, 4.002839656001526}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.25867437511273117, -0.08396262660950127, -0.08396262660950127, 0.1379747911366609}},
     {0.0405405405475976, 0.06756756757192192, 0.13513513513273273, 0.16216216215705706, 0.1891891891813814, 0.20270270269354354, 0.1486486486448949, 0.054054054059759764, 1.1111111111111111e-11},
     {0.013513513523326835, 0.0420420420495969, 0.12522522522288576, 0.22701337699965288, 0.1349167349159287, 0.22638547637190914, 0.10006825007103629, 0.11240786240697649, 0.018427518438687042},
     {0.0405405405475976, 0.06756756757192192, 0.13513513513273273, 0.16216216215705706, 0.1891891891813814, 0.20270270269354354, 0.1486486486448949, 0.054054054059759764, 1.1111111111111111e-11},
     {0.01479248842212252, 0.045142751524875194, 0.1282136929889959, 0.22584380615943084, 0.13856700042825104, 0.21952397585685954, 0.10073905411007428, 0.10668805770676695, 0.020489172802623665},
     {0.9997463919863104, 0.3159269256253192}, {1.0070788663925245, 0.2539298211252503},
     {{0.6607142855359176, 1.649880095861107, 2.4592326138696325, 3.1323131501417683, 4.183427762034075, 5.176876695810357, 6.5218579234560075, 7.423497267734093, 8.5}, {0.3159269256253192, 1.3156733176116298, 2.31541970959794, 3.3151661015842504, 4.314912493570561, 5.314658885556872, 6.314405277543182, 7.314151669529492, 8.313898061515802}, {0.6213435527663358, 1.612227360831076, 2.4027150925979623, 3.102962701127417, 4.1206907895730165, 5.1531687750921655, 6.488076641233745, 7.43871990568676, 8.5}, {0.2539298211252503, 1.2610086875177748, 2.2680875539102994, 3.2751664203028237, 4.282245286695348, 5.289324153087874, 6.2964030194803975, 7.303481885872921, 8.310560752265447}, {0.625, 1.5499999999999998, 2.3, 3.111111111111111, 4.247252747252747, 4.965811965811966, 5.6099999999999985, 7.344444444444443, 8.5}},
     {{4.190097197444536, 1.7601185286344392, 0.022762159168474, 2.189548214515769}, {4.179811629788627, 1.7953679799669795, -0.2591588710678741, 2.304708415791424}, {4.152686434576838, 1.7696511964959118, 0.03779387039743716, 2.193315445913252}, {4.146153547993656, 1.808535809196839, -0.25915887106787366, 2.304708415791424}, {3.9864166089166093, 1.6051197800438644, -0.09601725372720099, 2.53673078031831}}},
    {"Int w1=0.5", 1, 0.5, 0.5,
     {{1.073759667987172, 3.1026001405481387, 3.1026001405481387, 1.8252251633187406}, {0.9306872731530265, 3.1466851176248585, 3.1466851176248585, 1.7113093792746799}, {3.947877083068776, 4.1047264722108245, 0.0, 4.005972781325082}, {4.195490550221356, 4.0241720493602395, 0.0, 4.135140758233321}, {1.8274415238424961, 2.044860946958008, 0.0, 1.8857364856546972}, {1.8183101094525798, 1.586340060377556, 0.0, 1.7680440745588215}, {0.9950031701311481, 0.7757691606059764, 1.0142090424417152, 0.9375880925085804}, {0.26734033727981377, 0.8398518394961174, -0.13887865550585987, 0.3791883795494453}},
     {{1.073759667987172, 3.1026001405481387, 3.1026001405481387, 1.8252251633187406}, {0.9306872731530265, 3.1466851176248585, 3.1466851176248585, 1.7113093792746799}, {3.947877083068776, 4.1047264722108245, 0.0, 4.005972781325082}, {4.195490550221356, 4.0241720493602395, 0.0, 4.135140758233321}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.24761346715258004, -0.080554422850585, -0.08396262660950127, 0.12916797690823945}},
     {0.03771213074375882, 0.06783693993503054, 0.12698489442649435, 0.15346799648848872, 0.1875667387220705, 0.2080853150506649, 0.16511144417193008, 0.05323454044972638, 1.1835690149455676e-11},
     {0.012570710255009672, 0.0442768349815168, 0.12075214749490541, 0.21815785128561455, 0.14303976280479896, 0.2178439009717427, 0.10817365991898067, 0.10852951259916008, 0.02665561968827117},
     {0.0379337158041034, 0.06736274712673165, 0.12514873084398415, 0.15337212986093898, 0.18794627034356004, 0.21234176585963244, 0.16643675348223105, 0.04945788666094833, 1.7869931196444184e-11},
     {0.013210197704407515, 0.04582718971915595, 0.12224638137796048, 0.21757306586550354, 0.14486489556096016, 0.2144131507142179, 0.10850906193849967, 0.10566961024905532, 0.02768644687023948},
     {1.013219459364898, 0.23537741821667524}, {1.022310674204885, 0.1828845067130942},
     {{0.6419558358110633, 1.6224247831730803, 2.429126106517017, 3.103545872138769, 4.08744355618396, 5.13721798223461, 6.494405937077945, 7.501438700432439, 8.5}, {0.23537741821667524, 1.2485968775815732, 2.261816336946471, 3.275035796311369, 4.288255255676267, 5.301474715041165, 6.314694174406063, 7.327913633770962, 8.34113309313586}, {0.625616696832664, 1.6028881329829971, 2.3902794479680605, 3.078414839185837, 4.044877513871501, 5.125953894311423, 6.506433199647078, 7.606821346045475, 8.5}, {0.1828845067130942, 1.2051951809179793, 2.2275058551228644, 3.2498165293277497, 4.2721272035326345, 5.294437877737519, 6.316748551942405, 7.33905922614729, 8.361369900352175}, {0.625, 1.5499999999999998, 2.3, 3.111111111111111, 4.247252747252747, 4.965811965811966, 5.6099999999999985, 7.344444444444443, 8.5}},
     {{4.152682467348861, 1.7694006049873907, 0.07297134955684237, 2.2215493769482473}, {4.1513337071134435, 1.819563229839694, -0.2591588710678743, 2.304708415791425}, {4.138523074249942, 1.7924755969737636, 0.11277325372928898, 2.239782891005194}, {4.1339771124238665, 1.8358894463217408, -0.2591588710678738, 2.3047084157914246}, {3.9864166089166093, 1.6051197800438644, -0.09601725372720099, 2.53673078031831}}},
    {"Int w1=-1", 1, -1.0, 0.4625,
     {{1.073759667987172, 3.1026001405481387, 3.1026001405481387, 1.8252251633187406}, {0.9306872731530265, 3.1466851176248585, 3.1466851176248585, 1.7113093792746799}, {3.954102999434069, 4.122716092761771, 0.0, 4.016555875059598}, {4.200886898489638, 4.042417285193105, 0.0, 4.145063340900705}, {1.8296390334555068, 2.0612018916612573, 0.0, 1.891883521721755}, {1.8199695534769926, 1.6079465309263534, 0.0, 1.7738074623795153}, {0.99471508871329, 0.7801014240436216, 1.0142090424417152, 0.9375880925085802}, {0.26768098262609197, 0.8262805903020918, -0.13887865550585987, 0.3791883795494453}},
     {{1.073759667987172, 3.1026001405481387, 3.1026001405481387, 1.8252251633187406}, {0.9306872731530265, 3.1466851176248585, 3.1466851176248585, 1.7113093792746799}, {3.954102999434069, 4.122716092761771, 0.0, 4.016555875059598}, {4.200886898489638, 4.042417285193105, 0.0, 4.145063340900705}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.24678389905556886, -0.08029880756866614, -0.08396262660950127, 0.12850746584110695}},
     {0.03750000000847091, 0.06785714286226369, 0.1263736263735265, 0.1528159340633461, 0.18744505493762217, 0.20848901097744904, 0.1663461538364577, 0.05317307692897388, 1.1890033577331518e-11},
     {0.012500000009885884, 0.04444444445141078, 0.1204166666653069, 0.2174936868570617, 0.14364898989646424, 0.2172032828167302, 0.1087815656575765, 0.10823863636357385, 0.027272727281989977},
     {0.037738203948341334, 0.06734738559334238, 0.12439975052232802, 0.15271287743873013, 0.18785305143072345, 0.21306469559708907, 0.16777086134503127, 0.04911317410603747, 1.8376842702844165e-11},
     {0.013091525900578889, 0.045878522583727, 0.12179883300713283, 0.216952760343459, 0.14533723769591333, 0.21402983882851978, 0.10909181252563158, 0.10559322668972694, 0.028226242425310667},
     {1.0142657261218309, 0.2291176446089911}, {1.0234789746316912, 0.17736648965888868},
     {{0.6406249998508233, 1.620283407433658, 2.426777950982378, 3.101293890591309, 4.08068234836092, 5.134117836837849, 6.49232599559969, 7.525160256197269, 8.5}, {0.2291176446089911, 1.243383370730822, 2.257649096852653, 3.2719148229744834, 4.286180549096315, 5.300446275218146, 6.314712001339975, 7.328977727461806, 8.343243453583638}, {0.6259320428866877, 1.6021508002459925, 2.3892976528945775, 3.0764982989565772, 4.039456388645884, 5.123860382888848, 6.507773834968786, 7.630008638720698, 8.5}, {0.17736648965888868, 1.20084546429058, 2.224324438922271, 3.2478034135539624, 4.271282388185654, 5.294761362817345, 6.318240337449036, 7.341719312080727, 8.365198286712419}, {0.625, 1.5499999999999998, 2.3, 3.111111111111111, 4.247252747252747, 4.965811965811966, 5.6099999999999985, 7.344444444444443, 8.5}},
     {{4.150866832968196, 1.771964806052655, 0.08070862886040527, 2.2296697182172824}, {4.149117613133905, 1.8214421401803145, -0.2591588710678741, 2.3047084157914237}, {4.138045245543639, 1.795350289061946, 0.1207837846366183, 2.2473138757462605}, {4.132974418640831, 1.8379875075841594, -0.25915887106787516, 2.3047084157914246}, {3.9864166089166093, 1.6051197800438644, -0.09601725372720099, 2.53673078031831}}},
    {"Ext w1=1", 0, 1.0, 1.0,
     {{1.1493967352732437, 1.6201089648340763, 1.6201089648340763, 1.5273703494987827}, {1.3812196989027812, 2.694920702957565, 2.694920702957565, 2.244098608787213}, {2.844155844155844, 2.844155844155844, 0.0, 2.844155844155844}, {3.4959488075078795, 2.6402714302414267, 0.0, 2.93391379327746}, {1.823831667051149, 1.823831667051149, 0.0, 1.823831667051149}, {2.3835054942378915, 2.87193952867603, 0.0, 2.6796762867857464}, {1.3068670411297594, 1.574673573531875, 1.6634194128007713, 1.469256365703072}, {-0.22098472505598155, -1.8383456165570236, -2.09075261395817, -1.2448802858001082}},
     {{1.1493967352732437, 1.6201089648340763, 1.6201089648340763, 1.5273703494987827}, {1.3812196989027812, 2.694920702957565, 2.694920702957565, 2.244098608787213}, {2.844155844155844, 2.844155844155844, 0.0, 2.844155844155844}, {3.4959488075078795, 2.6402714302414267, 0.0, 2.93391379327746}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.6517929633520354, -0.20388441391441736, -0.20388441391441736, 0.08975794912161605}},
     {0.10389610390000001, 0.1818181818142857, 0.18181818181428572, 0.14285714285714285, 0.16883116882857144, 0.12987012987142857, 0.09090909091428571},
     {0.07376283847064799, 0.08140225787418864, 0.10865970630495353, 0.16323571852114535, 0.13964519140658177, 0.1463984381611052, 0.13799507681821366, 0.09170019523533267, 0.05720057720783109},
     {0.10389610390000001, 0.1818181818142857, 0.18181818181428572, 0.14285714285714285, 0.16883116882857144, 0.12987012987142857, 0.09090909091428571},
     {0.07862027787257897, 0.08652823360862685, 0.11127757903121391, 0.17000689347830925, 0.14176504790039007, 0.1452940983902452, 0.13120584852181752, 0.0833005138068295, 0.05200150738998882},
     {1.2198263775656033, 0.5371019070709702}, {1.2128924589448167, 0.449330327098036},
     {{0.20425776755691671, 1.8648095490986907, 3.1910164943895327, 4.301320236372517, 5.375005798091335, 6.449683832445827, 7.705348133254155}, {0.5371019070709702, 1.7569282846365735, 2.9767546622021768, 4.19658103976778, 5.416407417333383, 6.6362337948989865, 7.85606017246459}, {0.16074622674563643, 1.7665108603559592, 3.0893719016858148, 4.152685950005306, 5.233733607145866, 6.3434358309129335, 7.625899464485645}, {0.449330327098036, 1.6622227860428527, 2.8751152449876693, 4.088007703932487, 5.300900162877303, 6.51379262182212, 7.726685080766936}, {-0.5, -0.1761904761904758, 1.744047619047619, 3.395833333333333, 4.909999999999998, 6.045098039215688, 7.250000000000001}},
     {{4.000512986776791, 2.191909432255113, -0.054945057011611106, 2.072657830838657}, {4.006478227679634, 2.224757975708439, 0.12852841947662041, 1.908562159746056}, {3.8935333167017325, 2.1786593624335757, -0.019604459908702895, 2.0787785014049556}, {3.898985502538489, 2.212111675351092, 0.12852841947661933, 1.9085621597460556}, {2.9913655462184874, 2.622641765416899, 0.07586604255483162, 1.6416653010850832}}},
    {"Ext w1=0.5", 0, 0.5, 0.5,
     {{1.1493967352732437, 1.6201089648340763, 1.6201089648340763, 1.5273703494987827}, {1.3812196989027812, 2.694920702957565, 2.694920702957565, 2.244098608787213}, {3.2184848508482293, 3.3717837387971117, 0.0, 3.341581152783819}, {3.9457766015561377, 3.5179379129229114, 0.0, 3.664759094440928}, {1.7747771759237194, 1.7250045812483048, 0.0, 1.7362729375138897}, {2.329416516524499, 2.6977034354495193, 0.0, 2.5510300660402545}, {1.3125120990538466, 1.5638818961844831, 1.6634194128007713, 1.469256365703072}, {-0.27852370580367847, -1.7551336340311217, -2.09075261395817, -1.2448802858001073}},
     {{1.1493967352732437, 1.6201089648340763, 1.6201089648340763, 1.5273703494987827}, {1.3812196989027812, 2.694920702957565, 2.694920702957565, 2.244098608787213}, {3.2184848508482293, 3.3717837387971117, 0.0, 3.341581152783819}, {3.9457766015561377, 3.5179379129229114, 0.0, 3.664759094440928}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.7272917507079084, 0.14615417412579967, -0.20388441391441736, 0.323177941657109}},
     {0.06529185101887967, 0.14561866705174106, 0.1654111994452166, 0.15334441468773496, 0.18486345586698405, 0.16396544631030838, 0.12150496561913532},
     {0.06435394671065978, 0.07366816190638614, 0.09828589710968068, 0.14755192519360077, 0.14125116713027502, 0.15561680149544882, 0.15141512082400305, 0.10628965805673837, 0.061567321573207365},
     {0.06427156920769053, 0.1405418478245572, 0.16025385031928402, 0.1457713197886055, 0.17808170831966358, 0.17458122759754466, 0.1364984769426546},
     {0.06678266641162527, 0.07623114977360525, 0.09959483347281087, 0.1509375126721827, 0.14231109537717918, 0.15506463161001882, 0.148020506675805, 0.10208981734248679, 0.05896778666428623},
     {1.2332165508547153, 0.22418288092332972}, {1.2148956901419885, 0.13499582246493258},
     {{0.007287076831796968, 1.5008045500934486, 2.8883928453750047, 3.989440160700517, 5.123240942844455, 6.264681962075906, 7.513234923053632}, {0.22418288092332972, 1.457399431778045, 2.6906159826327603, 3.9238325334874755, 5.157049084342191, 6.390265635196906, 7.623482186051621}, {-0.018800516203240525, 1.3888732087811886, 2.7804583948974133, 3.8120400752865784, 4.91287418625273, 6.076197324658207, 7.409085430372512}, {0.13499582246493258, 1.349891512606921, 2.5647872027489096, 3.7796828928908983, 4.994578583032887, 6.209474273174875, 7.424369963316864}, {-0.5, -0.1761904761904758, 1.744047619047619, 3.395833333333333, 4.909999999999998, 6.045098039215688, 7.250000000000001}},
     {{3.7302921851692314, 2.22373995298494, 0.0008718421319961064, 2.010210498009392}, {3.7316429411464807, 2.2491793977804235, 0.12852841947662028, 1.9085621597460556}, {3.5928001926039217, 2.1873107947127406, 0.04715509202529219, 2.0437445670736154}, {3.5903484996220167, 2.215765231844919, 0.12852841947662025, 1.9085621597460563}, {2.9913655462184874, 2.622641765416899, 0.07586604255483162, 1.6416653010850832}}},
    {"Ext w1=-1", 0, -1.0, 0.4583333333333333,
     {{1.1493967352732437, 1.6201089648340763, 1.6201089648340763, 1.5273703494987827}, {1.3812196989027812, 2.694920702957565, 2.694920702957565, 2.244098608787213}, {3.2496789347392614, 3.4157527300172172, 0.0, 3.3830332618361507}, {3.983262251060159, 3.591076786479702, 0.0, 3.7256628695378837}, {1.76705219006376, 1.7091756799222004, 0.0, 1.7223035703315004}, {2.320920281277761, 2.6696804285059654, 0.0, 2.5305054843826857}, {1.313441840783444, 1.5619695856118698, 1.6634194128007713, 1.4692563657030722}, {-0.2850020309389576, -1.7442250897779044, -2.09075261395817, -1.2448802858001087}},
     {{1.1493967352732437, 1.6201089648340763, 1.6201089648340763, 1.5273703494987827}, {1.3812196989027812, 2.694920702957565, 2.694920702957565, 2.244098608787213}, {3.2496789347392614, 3.4157527300172172, 0.0, 3.3830332618361507}, {3.983262251060159, 3.591076786479702, 0.0, 3.7256628695378837}, {0.0, 0.0, 0.0, 0.0}, {0.0, 0.0, 0.0, 0.0}, {1.0, 1.0, 1.0, 1.0}, {0.7335833163208978, 0.17532405646248472, -0.20388441391441736, 0.342629607701733}},
     {0.062074829945452985, 0.14260204082152902, 0.16404395091446083, 0.15421835400695097, 0.1861994797868518, 0.16680672268021504, 0.12405462184453947},
     {0.06356987239732742, 0.07302365390906927, 0.0974214130100746, 0.14624494241630537, 0.1413849984405828, 0.15638499843997747, 0.15253345782448552, 0.10750544662518886, 0.06193121693698872},
     {0.06096952464999807, 0.13710215332541315, 0.15845682269470057, 0.1460141678662274, 0.17885258661058795, 0.17830715240805434, 0.1402975924450187},
     {0.06579619878987912, 0.07537305945402012, 0.09862127134294395, 0.1493483976050055, 0.14235659933357828, 0.15587884271166663, 0.1494217281886373, 0.1036555926371249, 0.059548309937144356},
     {1.236455959711346, 0.19073079161057205}, {1.2178636137963348, 0.09936086265918576},
     {{-0.011759048708876146, 1.4559365249760585, 2.860244299989325, 3.963769973302348, 5.103600321962402, 6.250734559061665, 7.4991061477506715}, {0.19073079161057205, 1.427186751321918, 2.663642711033264, 3.90009867074461, 5.136554630455956, 6.373010590167302, 7.609466549878648}, {-0.036678974079453114, 1.3454533089730736, 2.7511547518248105, 3.7837708796113976, 4.887951528662973, 6.056642351297512, 7.397733580835577}, {0.09936086265918576, 1.3172244764555205, 2.5350880902518553, 3.75295170404819, 4.970815317844525, 6.18867893164086, 7.406542545437194}, {-0.5, -0.1761904761904758, 1.744047619047619, 3.395833333333333, 4.909999999999998, 6.045098039215688, 7.250000000000001}},
     {{3.7049587230721137, 2.230429919346502, 0.005432066853175388, 2.0005532172248355}, {3.7074042354649195, 2.2550875342356727, 0.1285284194766203, 1.9085621597460551}, {3.5659024569571813, 2.1926966482877104, 0.05373471605439974, 2.038143457586721}, {3.5631547772227874, 2.221178224991106, 0.12852841947661997, 1.9085621597460556}, {2.9913655462184874, 2.622641765416899, 0.07586604255483162, 1.6416653010850832}}},
};

// The expected vector sets the length of the comparison. got is a bare pointer to a row and must
// hold at least that many values; further values in the row are not looked at.
void expect_near_all(const double* got, const std::vector<double>& want, const char* what)
{
    // EXPECT rather than ASSERT lets the loop go on, so one run lists all the locations that
    // differ.
    for (std::size_t i = 0; i < want.size(); i++)
        EXPECT_NEAR(got[i], want[i], kTol) << what << " at location " << i;
}

// Compares the intermediate quantities as well as the final line, so a failure shows whether the
// regression slopes, the synthetic moments or the line itself went wrong.
void expect_linear(const sl::RAWEQ_RESULTS& r, const Linear& ref, const sl::BSTATS& xv)
{
    // Covers the four linear methods in the index order of Linear; the trace adds k to the
    // message.
    for (int k = 0; k < 4; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(r.gamma1[k], ref.g1[k], kTol);
        EXPECT_NEAR(r.gamma2[k], ref.g2[k], kTol);
        EXPECT_NEAR(r.msx[k], ref.msx[k], kTol);
        EXPECT_NEAR(r.msy[k], ref.msy[k], kTol);
        EXPECT_NEAR(r.ssx[k], ref.ssx[k], kTol);
        EXPECT_NEAR(r.ssy[k], ref.ssy[k], kTol);
        EXPECT_NEAR(r.a[k], ref.a[k], kTol);
        EXPECT_NEAR(r.b[k], ref.b[k], kTol);
        // The loop index doubles as the raw score because the X scales of both fixtures start at 0
        // and step by 1. On another scale the expected value would need the score in place of i.
        for (int i = 0; i < xv.ncat1; i++)
            EXPECT_NEAR(r.eraw[k][i], ref.a[k] * i + ref.b[k], kTol) << "location " << i;
    }
}

// Googletest builds a new object for each test, so every test starts from freshly read data and
// may not rely on what another one left behind.
class CinegData : public ::testing::Test {
protected:
    // Runs after the members are constructed, so dir_ already exists when the data files are
    // written under their relative names.
    void SetUp() override
    {
        load(kInt1, "int1.dat", &int1_);
        load(kInt2, "int2.dat", &int2_);
        load(kExt1, "ext1.dat", &ext1_);
        load(kExt2, "ext2.dat", &ext2_);
    }
    // Returns a reference to the member, not a copy. The wrapper keeps the address it is given in
    // in.xv and in.xfd, so the object must live as long as the settings do.
    const sl::BSTATS& pop1(const CaseRef& c) const { return c.internal ? int1_ : ext1_; }
    const sl::BSTATS& pop2(const CaseRef& c) const { return c.internal ? int2_ : ext2_; }

    TempDir dir_;
    // Indices 1 and 2 are the populations: the first took form X, the second form Y, and both took
    // the anchor.
    sl::BSTATS int1_, int2_, ext1_, ext2_;
};

}  // namespace

// Runs each case twice, as 'L' for linear and 'M' for mean equating. The two share slopes gamma
// and synthetic means and differ in the deviations, the slope a and the intercept b.
TEST_F(CinegData, LinearMethodsAgreeWithIndependentComputation)
{
    for (const CaseRef& c : kCases) {
        SCOPED_TRACE(c.name);
        for (char method : {'L', 'M'}) {
            SCOPED_TRACE(method);
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            // The reliabilities are passed as 0 because the linear methods do not need them; the
            // same zeros end the program for the modified frequency estimation.
            sl::Wrapper_CGEquate('C', method, 'N', c.w1_arg, c.internal, 0, 0, &pop1(c), &pop2(c),
                                 0, &in, &r);
            // A tighter bound than kTol is possible because the weight is either copied or a
            // single quotient of two counts.
            EXPECT_NEAR(in.w1, c.w1, 1e-15);
            // ASSERT stops the test here, since the comparison that follows reads four rows of r.
            ASSERT_EQ(in.nmeth, 4);
            // For 'M' the intercept of the first row is the difference of the synthetic means. In
            // the first case that is 4.123539 - 3.864865 = 0.258674.
            expect_linear(r, method == 'L' ? c.lin : c.mean, pop1(c));
        }
    }
}

// Method 'A' yields all five columns in one call, so this single run per case covers the
// densities, both Braun-Holland lines, the equated scores and their moments.
TEST_F(CinegData, EquipercentileMethodsAgreeWithIndependentComputation)
{
    for (const CaseRef& c : kCases) {
        SCOPED_TRACE(c.name);
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGEquate('C', 'A', 'N', c.w1_arg, c.internal, kRv1, kRv2, &pop1(c), &pop2(c),
                             0, &in, &r);
        // The checks below index rows up to 4, so a smaller count has to stop the test.
        ASSERT_EQ(in.nmeth, 5);
        // The densities and lines have their own row numbering: row 0 is plain frequency
        // estimation and row 1 the modified one. It is not the numbering of eraw, where the
        // modified method sits in row 2.
        expect_near_all(r.fxs[0], c.fe_fxs, "FE fxs");
        expect_near_all(r.gys[0], c.fe_gys, "FE gys");
        expect_near_all(r.fxs[1], c.mfe_fxs, "MFE fxs");
        expect_near_all(r.gys[1], c.mfe_gys, "MFE gys");
        // For the equipercentile methods r.a and r.b carry the Braun-Holland slope and intercept,
        // again at 0 for the plain and 1 for the modified densities.
        EXPECT_NEAR(r.a[0], c.bh_fe[0], kTol);
        EXPECT_NEAR(r.b[0], c.bh_fe[1], kTol);
        EXPECT_NEAR(r.a[1], c.bh_mfe[0], kTol);
        EXPECT_NEAR(r.b[1], c.bh_mfe[1], kTol);
        // Labels in the order of the eraw rows for method 'A'; they only serve the failure
        // messages.
        const char* cols[5] = {"FE", "BH-FE", "MFE", "BH-MFE", "ChainedE"};
        for (int k = 0; k < 5; k++) {
            expect_near_all(r.eraw[k], c.eraw[k], cols[k]);
            // The moments are those of the equated scores weighted by the X frequencies. In the
            // first case the mean of the BH-FE column is 0.9997464 * 3.8648649 + 0.3159269 =
            // 4.1798116, which is the line applied to the X mean.
            for (int m = 0; m < 4; m++) EXPECT_NEAR(r.mts[k][m], c.mts[k][m], kTol) << cols[k];
        }
    }
}

// Every method code writes its columns into the rows of its table.
TEST_F(CinegData, MethodCodesFillTheirRows)
{
    // The weight 0.5 makes both populations count in the synthetic densities, so a column that
    // ignored one of them would differ.
    const CaseRef& c = kCases[1];  // internal anchor, w1 = 0.5
    // These are positions in CaseRef::eraw, the column order of method 'A'. They are not rows of
    // the result, which depend on the method code.
    enum { FE, BHFE, MFE, BHMFE, CH };
    struct Code {
        char method;
        std::vector<int> rows;
    };
    // Each entry lists, in order, the reference columns that the rows of the result must equal.
    // 'H' gives three rows, the last of which is chained equating, so result row 2 is compared
    // with reference column 4.
    const Code codes[] = {{'E', {FE, BHFE}},           {'F', {MFE, BHMFE}},
                          {'G', {FE, BHFE, MFE, BHMFE}}, {'C', {CH}},
                          {'H', {FE, BHFE, CH}},        {'A', {FE, BHFE, MFE, BHMFE, CH}}};
    for (const Code& code : codes) {
        SCOPED_TRACE(code.method);
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGEquate('C', code.method, 'N', c.w1_arg, c.internal, kRv1, kRv2, &pop1(c),
                             &pop2(c), 0, &in, &r);
        // Must hold before the loop below, which uses in.nmeth to index code.rows.
        ASSERT_EQ(in.nmeth, static_cast<int>(code.rows.size()));
        // The result has exactly as many rows as the method has columns, with no spare rows for
        // methods that did not run.
        ASSERT_EQ(r.eraw.rows(), in.nmeth);
        for (int k = 0; k < in.nmeth; k++) expect_near_all(r.eraw[k], c.eraw[code.rows[k]], "row");
        // These are the codes that include plain frequency estimation; its densities and line go
        // to index 0.
        if (code.method == 'E' || code.method == 'G' || code.method == 'H' || code.method == 'A') {
            expect_near_all(r.fxs[0], c.fe_fxs, "FE fxs");
            EXPECT_NEAR(r.a[0], c.bh_fe[0], kTol);
        }
        // The modified densities and line stay at index 1 even for 'F', where index 0 is not used
        // by a plain estimation. The equated scores of 'F' do start at row 0, so the two
        // numberings must be kept apart.
        if (code.method == 'F' || code.method == 'G' || code.method == 'A') {
            expect_near_all(r.gys[1], c.mfe_gys, "MFE gys");
            EXPECT_NEAR(r.b[1], c.bh_mfe[1], kTol);
        }
    }
}

TEST_F(CinegData, SettingsOfTheActualDataCall)
{
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    // The 0 after the two data sets is the replication number and stands for the actual data, the
    // call that fills in the settings. Distinct values for the weight and the two reliabilities
    // make a swap visible.
    sl::Wrapper_CGEquate('C', 'H', 'N', 0.3, 1, 0.5, 0.6, &int1_, &int2_, 0, &in, &r);
    EXPECT_EQ(in.xfile, "int1.dat");
    EXPECT_EQ(in.yfile, "int2.dat");
    // Compares addresses: the settings point at the caller's data instead of holding a copy, so
    // the data must outlive them.
    EXPECT_EQ(in.xv, &int1_);
    EXPECT_EQ(in.yv, &int2_);
    EXPECT_EQ(in.design, 'C');
    EXPECT_EQ(in.method, 'H');
    EXPECT_EQ(in.smooth, 'N');
    // Exact comparison is right here because a weight inside the unit interval is stored as given.
    EXPECT_EQ(in.w1, 0.3);
    EXPECT_EQ(in.anchor, 1);
    // The reliabilities are recorded even though 'H' includes no modified frequency estimation and
    // so does not need them.
    EXPECT_EQ(in.rv1, 0.5);
    EXPECT_EQ(in.rv2, 0.6);
    EXPECT_EQ(in.nmeth, 3);
    // The table of names has room for five methods whatever the code, while in.nmeth says how many
    // of them are in use.
    ASSERT_EQ(in.names.rows(), 5);
    // Names are right-aligned in ten characters, so a change of padding breaks these comparisons.
    EXPECT_STREQ(in.names[0], "        FE");
    EXPECT_STREQ(in.names[1], "     BH-FE");
    EXPECT_STREQ(in.names[2], "  ChainedE");
    // The minimum, maximum and increment are those of the X scale. The maximum is 8 although
    // nobody in population 1 scored it, because it comes from the scale and not from the data.
    EXPECT_EQ(in.min, 0.0);
    EXPECT_EQ(in.max, 8.0);
    EXPECT_EQ(in.inc, 1.0);
    // The same array, not an equal one: the settings refer to the frequencies inside int1_.
    EXPECT_EQ(in.xfd, int1_.fd1.data());
    EXPECT_EQ(in.n, int1_.n);
    EXPECT_EQ(in.bootrep, 0);
    // Two rows are reserved, plain and modified, although 'H' fills only the first.
    EXPECT_EQ(r.fxs.rows(), 2);
    // One column per X score for fxs and one per Y score for gys; both scales have nine scores
    // here.
    EXPECT_EQ(r.fxs.cols(), 9);
    EXPECT_EQ(r.gys.cols(), 9);
}

// A replication leaves the settings alone (except bootrep), keeps using the
// settings' weight, sizes its results at rep 1, overwrites them in place
// later, and weights the moments by the frequencies of the data passed.
TEST_F(CinegData, ReplicationsKeepSettingsAndReuseTheirArrays)
{
    // One settings object goes through the replications 0, 1 and 2, while r0 keeps the actual
    // results and rb receives the replicated ones.
    sl::INALL in;
    sl::RAWEQ_RESULTS r0, rb;
    sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, kRv1, kRv2, &ext1_, &ext2_, 0, &in, &r0);

    // A resampled population 1 on the same scales: rows reversed.
    Table rev(kExt1.rbegin(), kExt1.rend());
    // Reversing the rows turns score x into 6 - x and keeps the shape, so the scales and sizes
    // agree with ext1_ while the frequencies differ.
    sl::BSTATS boot;
    load(rev, "boot.dat", &boot);

    // The weight -1 and the zero reliabilities are passed on purpose. If they were used, the
    // weight would become the sample-size one and method 'A' would end the program, so a normal
    // return with the expected values shows that the settings are used.
    sl::Wrapper_CGEquate('C', 'A', 'N', -1.0, 0, 0.0, 0.0, &boot, &ext2_, 1, &in, &rb);
    EXPECT_EQ(in.bootrep, 1);
    // Still the weight of the call for the actual data, not 77/168 from the sample sizes.
    EXPECT_EQ(in.w1, 0.5);
    EXPECT_EQ(in.rv1, kRv1);
    // The settings go on pointing at the actual data, not at the replicated data just passed.
    EXPECT_EQ(in.xv, &ext1_);
    EXPECT_EQ(in.xfile, "ext1.dat");
    ASSERT_EQ(rb.eraw.rows(), 5);

    // The same data equated as if they were the actual data, with the weight and reliabilities
    // spelled out. Equal results show that replication 1 took all of them from the settings.
    sl::RAWEQ_RESULTS direct;
    sl::INALL in2;
    sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, kRv1, kRv2, &boot, &ext2_, 0, &in2, &direct);
    for (int k = 0; k < 5; k++)
        for (int i = 0; i < boot.ncat1; i++) EXPECT_DOUBLE_EQ(rb.eraw[k][i], direct.eraw[k][i]);
    // Recomputes the moments of the chained column with the frequencies of boot. Weighting by the
    // frequencies of the actual data in in.xfd would give another mean.
    double m[4];
    sl::freq_moments(0, 6, 1, rb.eraw[4], boot.fd1.data(), m);
    EXPECT_DOUBLE_EQ(rb.mts[4][0], m[0]);

    // The address is remembered because later replications must write into the same storage. A
    // changed address would mean that the array had been allocated again.
    const double* storage = rb.eraw.data();
    sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, kRv1, kRv2, &ext1_, &ext2_, 2, &in, &rb);
    EXPECT_EQ(in.bootrep, 2);
    EXPECT_EQ(rb.eraw.data(), storage);
    // Replication 2 passes the actual data again, so its values must return to those of r0 with
    // nothing left over from replication 1.
    for (int i = 0; i < ext1_.ncat1; i++) EXPECT_DOUBLE_EQ(rb.eraw[0][i], r0.eraw[0][i]);
}

TEST(CinegWeights, OutsideTheUnitIntervalMeansSampleSizeWeights)
{
    // Declared before the files are written, because load uses bare file names.
    TempDir dir;
    // 1000 persons in population 1, 3000 in population 2.
    Table t1 = {{250, 250}, {250, 250}};
    // Sizes in the ratio 1 to 3 make the sample-size weight 1000/4000 = 0.25, which a double holds
    // exactly, and which cannot be confused with an even split of 0.5.
    Table t2 = {{750, 750}, {750, 750}};
    sl::BSTATS xv, yv;
    load(t1, "p1.dat", &xv);
    load(t2, "p2.dat", &yv);
    // The limits 0 and 1 belong to the valid interval and are kept as given; only values beyond
    // them, such as -1 and 1.5, are replaced by the sample-size weight.
    const struct {
        double given, stored;
    } cases[] = {{-1.0, 0.25}, {1.5, 0.25}, {0.0, 0.0}, {1.0, 1.0}, {0.4, 0.4}};
    for (const auto& c : cases) {
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        sl::Wrapper_CGEquate('C', 'E', 'N', c.given, 0, 0, 0, &xv, &yv, 0, &in, &r);
        // Exact equality holds for given weights because they are not recalculated.
        EXPECT_EQ(in.w1, c.stored) << c.given;
    }
}

// Identities that hold whatever the data.
TEST_F(CinegData, ClosedFormIdentitiesOfTheLinearMethods)
{
    // The value 1 makes population 1 the whole synthetic population and switches on the extra
    // checks below; the other two mix both populations.
    for (double w1 : {1.0, 0.5, 0.2}) {
        for (int internal : {0, 1}) {
            const sl::BSTATS& x = internal ? int1_ : ext1_;
            const sl::BSTATS& y = internal ? int2_ : ext2_;
            sl::RAWEQ_RESULTS r;
            // cineg_linear writes its equated scores into r.eraw and is called directly here, so
            // the caller has to size the matrix first: four methods by the number of X scores.
            r.eraw.assign(4, x.ncat1);
            sl::cineg_linear(x.mts1[0], x.mts1[1], x.mts2[0], x.mts2[1], x.cov12, y.mts1[0],
                             y.mts1[1], y.mts2[0], y.mts2[1], y.cov12, w1, internal, 'L', x.min1,
                             x.max1, x.inc1, 4, &r);
            // Difference of the anchor means, population 1 minus population 2. All adjustments
            // between the populations are proportional to it.
            const double d = x.mts2[0] - y.mts2[0];
            // With all the weight on population 1, X needs no adjustment and Y gets the full one.
            // For the internal data d = 1.391892 - 1.546512 = -0.154620, so msy is 4.267442 -
            // 0.930687 * 0.154620 = 4.123539.
            if (w1 == 1.0) {
                EXPECT_NEAR(r.msx[0], x.mts1[0], 1e-12);
                EXPECT_NEAR(r.msy[0], y.mts1[0] + r.gamma2[0] * d, 1e-12);
            }
            // Slope of Y on the anchor divided by the slope of X on the anchor, each a ratio of
            // standard deviations in one population. For the internal data it is 1.711309/1.825225
            // = 0.937588.
            const double chained = (y.mts1[1] / y.mts2[1]) / (x.mts1[1] / x.mts2[1]);
            EXPECT_NEAR(r.a[3], chained, 1e-12);
            // X is taken to the anchor scale in population 1 and from there to Y in population 2,
            // so the line passes through both pairs of means and the weight plays no part.
            EXPECT_NEAR(r.b[3], y.mts1[0] + (y.mts1[1] / y.mts2[1]) * d - chained * x.mts1[0],
                        1e-12);
            // The slope of Levine true score equating is the ratio of the two Levine gammas,
            // 3.146685/3.102600 = 1.014209 for the internal data.
            EXPECT_NEAR(r.a[2], r.gamma2[1] / r.gamma1[1], 1e-12);
        }
    }
}

TEST_F(CinegData, EqualAnchorDistributionsLeaveTheOwnMoments)
{
    // Population 2 with population 1's anchor distribution: rows reversed.
    Table rev(kExt1.rbegin(), kExt1.rend());
    // Reversing rows leaves the column sums alone, so the anchor mean and deviation are the same
    // in both populations while the total becomes 6 - x.
    sl::BSTATS y;
    load(rev, "rev.dat", &y);
    const sl::BSTATS& x = ext1_;
    sl::RAWEQ_RESULTS r;
    r.eraw.assign(4, x.ncat1);
    // The weight 0.3 is arbitrary: the adjustments are multiples of the differences in anchor mean
    // and variance, which are zero here, so no weight can change the result.
    sl::cineg_linear(x.mts1[0], x.mts1[1], x.mts2[0], x.mts2[1], x.cov12, y.mts1[0], y.mts1[1],
                     y.mts2[0], y.mts2[1], y.cov12, 0.3, 0, 'L', 0, 6, 1, 4, &r);
    // Tucker and Levine observed score are the two methods whose synthetic moments reduce to the
    // observed ones in this way.
    for (int k : {0, 1}) {
        EXPECT_NEAR(r.msx[k], x.mts1[0], 1e-12);
        EXPECT_NEAR(r.msy[k], y.mts1[0], 1e-12);
    }
    // With the moments unadjusted, the Tucker slope is the plain ratio of the standard deviations
    // of Y and X.
    EXPECT_NEAR(r.a[0], y.mts1[1] / x.mts1[1], 1e-12);
}

TEST_F(CinegData, MeanEquatingHasUnitSlopesAndNoSynthesisedDeviations)
{
    sl::RAWEQ_RESULTS r;
    r.eraw.assign(4, 7);
    // The value 99 cannot be a correct result, so the checks below prove that the function writes
    // the slopes and deviations itself and does not rely on earlier contents.
    for (int k = 0; k < 4; k++) r.ssx[k] = r.ssy[k] = r.a[k] = 99.0;
    const sl::BSTATS& x = ext1_;
    const sl::BSTATS& y = ext2_;
    // Called directly with X scores 0 to 6, which matches the four by seven matrix assigned above.
    EXPECT_EQ(sl::cineg_linear(x.mts1[0], x.mts1[1], x.mts2[0], x.mts2[1], x.cov12, y.mts1[0],
                               y.mts1[1], y.mts2[0], y.mts2[1], y.cov12, 0.5, 0, 'M', 0, 6, 1, 4,
                               &r),
              3);
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(r.a[k], 1.0);
        EXPECT_EQ(r.ssx[k], 0.0);
        EXPECT_EQ(r.ssy[k], 0.0);
        // Two neighbouring scores must differ by exactly one point, which tests the written scores
        // and not only the reported slope.
        EXPECT_NEAR(r.eraw[k][3] - r.eraw[k][2], 1.0, 1e-12);
    }
    // Levine true score equating has no synthetic population, so its two means are reported as 0.
    EXPECT_EQ(r.msx[2], 0.0);
    EXPECT_EQ(r.msy[2], 0.0);
}

TEST(SyntheticLinear, MeanEquatingKeepsTheCallersSlope)
{
    // The values -1 and -2 mark the deviations as untouched, and the slope is set to 1 because the
    // function reads it for 'M' instead of computing it.
    double msx, msy, ssx = -1, ssy = -2, slope = 1.0, b;
    sl::synthetic_linear(10, 2, 5, 1, 12, 3, 4, 1.5, 0.5, 'M', 2.0, 3.0, &msx, &msy, &ssx, &ssy,
                         &slope, &b);
    // The anchor means are 5 and 4, so with weight 0.5 X loses 0.5 * 2 * 1 and becomes 9, and Y
    // gains 0.5 * 3 * 1 and becomes 13.5.
    EXPECT_DOUBLE_EQ(msx, 10 - 0.5 * 2.0 * 1.0);
    EXPECT_DOUBLE_EQ(msy, 12 + 0.5 * 3.0 * 1.0);
    EXPECT_EQ(ssx, -1);
    EXPECT_EQ(ssy, -2);
    EXPECT_EQ(slope, 1.0);
    // The intercept is msy minus slope times msx; with slope 1 that is 13.5 - 9 = 4.5.
    EXPECT_DOUBLE_EQ(b, msy - msx);
}

// Identical populations: the synthetic distributions are the margins, so
// frequency estimation is the equipercentile equating of the margins, and
// with rv1 = rv2 = 1 the modification shifts nothing.
TEST_F(CinegData, FrequencyEstimationIdentities)
{
    for (int internal : {0, 1}) {
        const sl::BSTATS& x = internal ? int1_ : ext1_;
        const sl::BSTATS& y = internal ? int2_ : ext2_;
        // The first call uses the X data for both forms, so the Y density also needs only x.ncat1
        // entries.
        std::vector<double> fxs(x.ncat1), gys(x.ncat1), eq(x.ncat1), direct(x.ncat1);
        // Both joint distributions are x.bp12, so the weight 0.4 has no effect. Reliabilities of 0
        // select the plain estimation, and the null pointers leave out the Braun-Holland line.
        sl::freq_estimation_equate(0.4, internal, x.ncat2, x.ncat1, x.min1, x.max1, x.ncat1,
                                   x.min1, x.max1, 1, x.bp12, x.bp12, 0, 0, fxs.data(),
                                   gys.data(), eq.data(), nullptr, nullptr, nullptr);
        // The same equating made directly from the observed margins, as the yardstick for the
        // synthetic ones.
        sl::equipercentile_equate(x.ncat1, x.min1, 1, x.crfd1.data(), x.ncat1, x.prd1.data(),
                                  direct.data());
        for (int i = 0; i < x.ncat1; i++) {
            // The bound leaves room for the uniform mixture of weight 1e-10, which moves each
            // density slightly.
            EXPECT_NEAR(fxs[i], x.rfd1[i], 1e-9);
            // Wider than the bound for the densities because finding a score from a percentile
            // rank divides by the relative frequency at that score, and this magnifies small
            // differences.
            EXPECT_NEAR(eq[i], direct[i], 1e-7);
            // Where nobody has score i the cumulative distribution is flat and several scores
            // share one percentile rank, so the inverse need not return i. Score 8 of the internal
            // data is such a case.
            if (x.fd1[i] > 0) {
                EXPECT_NEAR(eq[i], i, 1e-7);
            }
        }

        std::vector<double> fe_x(x.ncat1), fe_y(y.ncat1), fe(x.ncat1), mfe_x(x.ncat1),
            mfe_y(y.ncat1), mfe(x.ncat1);
        double a0, b0, a1, b1;
        std::vector<double> bh0(x.ncat1), bh1(x.ncat1);
        // The plain estimation with two different populations, including the Braun-Holland line,
        // to be compared with the modified one.
        sl::freq_estimation_equate(0.4, internal, x.ncat2, x.ncat1, x.min1, x.max1, y.ncat1,
                                   y.min1, y.max1, 1, x.bp12, y.bp12, 0, 0, fe_x.data(),
                                   fe_y.data(), fe.data(), &a0, &b0, bh0.data());
        // Reliabilities of 1 do run the modified path, but regressing an anchor score to the mean
        // with reliability 1 returns the score itself, so each conditional is read at its own
        // location.
        sl::freq_estimation_equate(0.4, internal, x.ncat2, x.ncat1, x.min1, x.max1, y.ncat1,
                                   y.min1, y.max1, 1, x.bp12, y.bp12, 1, 1, mfe_x.data(),
                                   mfe_y.data(), mfe.data(), &a1, &b1, bh1.data());
        for (int i = 0; i < x.ncat1; i++) {
            EXPECT_NEAR(mfe_x[i], fe_x[i], 1e-9);
            EXPECT_NEAR(mfe[i], fe[i], 1e-9);
            EXPECT_NEAR(bh1[i], bh0[i], 1e-9);
        }
        EXPECT_NEAR(a1, a0, 1e-9);
        EXPECT_NEAR(b1, b0, 1e-9);
    }
}

TEST_F(CinegData, FrequencyEstimationLeavesItsInputsAlone)
{
    // Kept from before the call, because the function mixes and conditions the joint distributions
    // while it works and must do so on its own copies.
    const sl::Matrix<double> before = ext1_.bp12;
    // Seven X scores for the density and the equated scores, nine Y scores for the other density.
    std::vector<double> fxs(7), gys(9), eq(7);
    sl::freq_estimation_equate(0.5, 0, 5, 7, 0, 6, 9, 0, 8, 1, ext1_.bp12, ext2_.bp12, kRv1, kRv2,
                               fxs.data(), gys.data(), eq.data(), nullptr, nullptr, nullptr);
    for (int x = 0; x < 7; x++)
        for (int v = 0; v < 5; v++) EXPECT_EQ(ext1_.bp12[x][v], before[x][v]);
    // Without the Braun-Holland outputs the equipercentile result is the same.
    const CaseRef& c = kCases[4];  // external anchor, w1 = 0.5
    // Column 2 of the reference is the modified estimation without a line, computed with the same
    // weight and reliabilities as the call above.
    expect_near_all(eq.data(), c.eraw[2], "MFE");
}

// An anchor score nobody obtained keeps the margin eps/ncat_v, and its
// conditional distribution is uniform.
TEST(FloorAndMargins, EmptyAnchorScoreGetsAUniformConditional)
{
    // Twelve cells in all, so the uniform mixture adds eps/12 to each one.
    const int n = 4, nv = 3;
    sl::Matrix<double> b(n, nv, 0.0);
    // The columns sum to 0.5, 0 and 0.5, so the total is 1, as the mixture needs to keep the
    // margins summing to 1.
    b[0][0] = 0.2, b[1][0] = 0.3, b[2][2] = 0.1, b[3][2] = 0.4;  // column 1 empty
    std::vector<double> rows(n), h(nv);
    const double eps = 1e-10;
    // Changes b in place and returns both margins; the conditioning below needs the changed b
    // together with h.
    sl::floor_and_margins(nv, n, eps, b, rows.data(), h.data());
    // The empty column gets four cells of eps/12, which is eps/3 or about 3.3e-11. The bound has
    // to be far smaller than that to tell it from 0.
    EXPECT_NEAR(h[1], eps / nv, 1e-25);
    EXPECT_NEAR(h[0], (1 - eps) * 0.5 + eps / nv, 1e-16);
    EXPECT_NEAR(rows[3], (1 - eps) * 0.4 + eps / n, 1e-16);
    double total = 0;
    for (double r : rows) total += r;
    EXPECT_NEAR(total, 1.0, 1e-15);
    // Divides each column by its margin, so h must be the margin of the mixed b. In the empty
    // column this is (eps/12)/(eps/3) = 1/4 in every row.
    sl::condition_on_anchor(n, nv, b, h.data());
    for (int x = 0; x < n; x++) EXPECT_NEAR(b[x][1], 1.0 / n, 1e-12);
    // A well filled column is hardly affected by the mixture: 0.3/0.5 = 0.6, up to an error of the
    // order of eps.
    EXPECT_NEAR(b[1][0], 0.6, 1e-9);
}

TEST(InterpPositive, InterpolatesExtrapolatesAndFloors)
{
    // Neighbouring values rise and then fall, so both interpolation and extrapolation are tried
    // with slopes of either sign. At 1.25 the result is 0.75 + 0.25 * (0.5 - 0.75) = 0.6875.
    const double f[4] = {0.25, 0.75, 0.5, 0.125};
    const struct {
        double t, want;
    } cases[] = {
        {0.0, 0.25},    {1.0, 0.75},   {1.25, 0.6875}, {2.5, 0.3125}, {3.0, 0.125},
        {-0.25, 0.125}, // below: extrapolated from the first two locations
        {-0.5, 1e-10},  // exactly 0
        {-1.0, 1e-10},  // would be -0.25
        {3.2, 0.05},    // above: extrapolated from the last two
        {4.0, 1e-10},   // would be -0.25
    };
    // The bound is far below the floor of 1e-10, so a returned 0 would not pass for the floor.
    for (const auto& c : cases) EXPECT_NEAR(sl::interp_positive(c.t, 4, f), c.want, 1e-15) << c.t;
    // The floor also applies between two locations when both values are 0, not only to
    // extrapolated values. A zero result would let a whole conditional distribution vanish and its
    // rescaling divide by 0.
    const double zero[2] = {0.0, 0.0};
    EXPECT_EQ(sl::interp_positive(0.5, 2, zero), 1e-10);
    // With a single location there is no neighbour to take a slope from, so its value is returned
    // even for a position outside.
    const double one[1] = {0.25};
    EXPECT_EQ(sl::interp_positive(-0.7, 1, one), 0.25);
}

// With an internal anchor, column v can only hold totals v .. v + k; the
// shift puts nothing outside that band even when the input does.
TEST(MfeShift, InternalAnchorCellsOutsideTheBandAreZero)
{
    // Here k is the number of items outside the anchor, 4, so column 1 may hold the totals 1 to 5
    // and the totals 0 and 6 are impossible.
    const int n = 7, nv = 3, k = n - nv;
    // Every cell is positive, including the impossible ones, so the zeros checked below must come
    // from the function itself.
    sl::Matrix<double> b(n, nv, 1.0 / n);
    // One value below and one above the own reliability of 0.7, so the mapping of anchor locations
    // is tried both compressing and stretching.
    for (double rv_other : {0.5, 0.9}) {
        // The function overwrites its matrix, so each round starts from a new copy.
        sl::Matrix<double> p = b;
        sl::mfe_shift_conditionals(1, nv, n, 0.7, rv_other, 1.2, 0.6, p);
        for (int v = 0; v < nv; v++) {
            double s = 0;
            for (int x = 0; x < n; x++) {
                if (x < v || x > v + k)
                    EXPECT_EQ(p[x][v], 0.0) << "x " << x << " v " << v;
                else
                    EXPECT_GT(p[x][v], 0.0);
                s += p[x][v];
            }
            // The cells inside the band are rescaled after the impossible ones are cleared, so
            // each column is a distribution again.
            EXPECT_NEAR(s, 1.0, 1e-14);
        }
    }
}

// rv1 = rv2 = r: the mapping is t_v = v + ((1 - sqrt r)/sqrt r)(mu_other - mu_own);
// with r = 1 every conditional is evaluated at its own location.
TEST(MfeShift, EqualReliabilitiesShiftByTheMeanDifference)
{
    const int n = 3, nv = 4;
    sl::Matrix<double> b(n, nv);
    // Written with the anchor score first, one conditional distribution per line, and turned round
    // when copied into b.
    const double col[4][3] = {{0.5, 0.3, 0.2}, {0.2, 0.5, 0.3}, {0.1, 0.3, 0.6}, {0.1, 0.2, 0.7}};
    for (int v = 0; v < nv; v++)
        for (int x = 0; x < n; x++) b[x][v] = col[v][x];

    sl::Matrix<double> same = b;
    // The means 1 and 2 differ on purpose: with reliability 1 the factor (1 - sqrt r)/sqrt r is 0,
    // so even unequal means shift nothing.
    sl::mfe_shift_conditionals(0, nv, n, 1.0, 1.0, 1.0, 2.0, same);
    for (int x = 0; x < n; x++)
        for (int v = 0; v < nv; v++) EXPECT_NEAR(same[x][v], b[x][v], 1e-15);

    // r = 0.64: shift (0.2/0.8)(2 - 1) = 0.25 locations upwards.
    sl::Matrix<double> shifted = b;
    sl::mfe_shift_conditionals(0, nv, n, 0.64, 0.64, 1.0, 2.0, shifted);
    for (int x = 0; x < n; x++) {
        // Column 0 is read at location 0.25, so it is three quarters of column 0 and one quarter
        // of column 1. For x = 0 this gives 0.375 + 0.05 = 0.425.
        const double want = 0.75 * col[0][x] + 0.25 * col[1][x];
        double s = 0;
        // The sum repeats the rescaling done by the function. A mixture of two distributions
        // already sums to 1, so here it changes only rounding.
        for (int y = 0; y < n; y++) s += 0.75 * col[0][y] + 0.25 * col[1][y];
        EXPECT_NEAR(shifted[x][0], want / s, 1e-14);
        // Column 3 is read at 3.25, beyond the last location, and continues the line through
        // columns 2 and 3. The three values are 0.1, 0.175 and 0.725.
        const double top = col[3][x] + 0.25 * (col[3][x] - col[2][x]);  // extrapolated
        EXPECT_NEAR(shifted[x][3], top, 1e-14);  // the column already sums to 1
    }
}

TEST(BraunHolland, LinearEquatingOfTheSyntheticDistributions)
{
    // The scores are 0 to 2 for X and 2 to 5 for Y, so a minimum taken from the wrong form would
    // change the intercept.
    const double fxs[3] = {0.25, 0.5, 0.25};              // mean 1, var .5
    const double gys[4] = {0.0, 0.5, 0.0, 0.5};           // on 2..5: mean 4, var 1
    double slope, intercept;
    sl::braun_holland_line(0, 2, 2, 5, 1, fxs, gys, &slope, &intercept);
    // Ratio of the standard deviations, 1/sqrt(0.5) = sqrt(2). The line must also carry the X mean
    // 1 to the Y mean 4, which gives the intercept below.
    EXPECT_NEAR(slope, std::sqrt(2.0), 1e-14);
    EXPECT_NEAR(intercept, 4 - std::sqrt(2.0), 1e-14);
}

TEST(ChainedEquate, HandComputedChain)
{
    // X 0..1 with percentile ranks 25, 75; V 0..1 with cumulative .5, 1 in
    // population 1 and .25, 1 in population 2; Y 0..2 with .2, .6, 1.
    const double prd_x[2] = {25, 75};
    // These are cumulative relative frequencies, while prd_x holds percentile ranks from 0 to 100.
    // The two anchor distributions differ, so using one of them for both steps of the chain would
    // give other scores.
    const double v1[2] = {0.5, 1.0}, v2[2] = {0.25, 1.0}, y2[3] = {0.2, 0.6, 1.0};
    double eq[2];
    sl::chained_equate(2, prd_x, 0, 1, 1, 2, v1, 0, 1, 3, y2, v2, eq);
    // X=0 -> V = 0 (pr 25 in population 1), pr 12.5 in population 2 ->
    // Y at P = .125 < .2: 0.125/0.2 - 0.5 = 0.125.
    EXPECT_NEAR(eq[0], 0.125, 1e-14);
    // X=1 -> V = 1, pr (.25 + 1)/2 = 62.5 -> Y: (0.625 - 0.6)/0.4 + 1.5 = 1.5625.
    EXPECT_NEAR(eq[1], 1.5625, 1e-14);
}

// ---------------------------------------------------------------------------
// Program endings
// ---------------------------------------------------------------------------

using CinegDeathTest = CinegData;

// Googletest runs suites whose name ends in DeathTest before the others. The alias gives that name
// to the CinegData fixture, so the same four data sets are available.
TEST_F(CinegDeathTest, ModifiedEstimationNeedsBothReliabilities)
{
    // The three codes that include the modified estimation, which divides by the square root of a
    // reliability and so cannot work with 0. One call has only rv1 at 0 and the other only rv2, so
    // each is enough by itself.
    for (char m : {'A', 'F', 'G'}) {
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        EXPECT_FATAL(sl::Wrapper_CGEquate('C', m, 'N', 0.5, 0, 0.0, 0.7, &ext1_, &ext2_, 0, &in,
                                          &r),
                     "\nMFE cannot be conducted since rv1 == 0 or rv2 == 0\n");
        EXPECT_FATAL(sl::Wrapper_CGEquate('C', m, 'N', 0.5, 0, 0.7, 0.0, &ext1_, &ext2_, 0, &in,
                                          &r),
                     "MFE cannot be conducted since rv1 == 0 or rv2 == 0");
    }
}

TEST_F(CinegDeathTest, ReliabilityOutsideTheUnitInterval)
{
    // The stated message, then a line naming both reliabilities and their range.
    for (const char* rv_text : {"1.2", "-0.1"}) {
        // The number is made from the text that the message must contain, so the argument and the
        // expected output cannot drift apart.
        const double rv = std::stod(rv_text);
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        // The expected text is a regular expression: the brackets of the interval are escaped, and
        // the anchors at both ends require the complete output, not just a part of it.
        EXPECT_FATAL(
            sl::Wrapper_CGEquate('C', 'F', 'N', 0.5, 0, rv, 0.7, &ext1_, &ext2_, 0, &in, &r),
            std::string("^\nrv1 or rv2 invalid\nWrapper_CGEquate: rv1 = ") + rv_text +
                " and rv2 = 0.7; each must lie in \\[0, 1\\]\n\n\nType return to "
                "exit\n$");
        // The second reliability is out of range this time, with another method code; only the
        // first part of the message is compared.
        EXPECT_FATAL(sl::Wrapper_CGEquate('C', 'G', 'N', 0.5, 0, 0.7, rv, &ext1_, &ext2_, 0, &in,
                                          &r),
                     "rv1 or rv2 invalid");
    }
}

TEST_F(CinegDeathTest, UnknownMethodCode)
{
    // A lower case 'e' is rejected although 'E' is valid, so codes are case-sensitive. Both
    // reliabilities are valid here and cannot be the cause of the ending.
    for (char m : {'X', 'e', 'B'}) {
        sl::INALL in;
        sl::RAWEQ_RESULTS r;
        EXPECT_FATAL(sl::Wrapper_CGEquate('C', m, 'N', 0.5, 0, 0.6, 0.7, &ext1_, &ext2_, 0, &in,
                                          &r),
                     "is not a CINEG method: use M, L, E, F, G, C, H or A");
    }
}

TEST_F(CinegDeathTest, AnchorScalesMustAgreeForTheEquipercentileMethods)
{
    // Population 2 of the external fixture with its anchor read on other
    // scales of the same five locations: 1..5 (another minimum only) and
    // 0..8 by 2 (another increment only).
    std::string shifted, doubled;
    // The same persons in the same cells as ext2_, with only the anchor label changed: v becomes v
    // + 1 in one text and 2v in the other.
    for (std::size_t x = 0; x < kExt2.size(); x++)
        for (std::size_t v = 0; v < kExt2[x].size(); v++)
            for (int k = 0; k < kExt2[x][v]; k++) {
                shifted += std::to_string(x) + " " + std::to_string(v + 1) + "\n";
                doubled += std::to_string(x) + " " + std::to_string(2 * v) + "\n";
            }
    write_file("ext2_min.dat", shifted);
    write_file("ext2_inc.dat", doubled);
    sl::BSTATS other_min, other_inc;
    // The limits must fit the changed labels, 1 to 5 by 1 here and 0 to 8 by 2 in the next call;
    // both give five anchor scores.
    sl::ReadRawGet_BSTATS("ext2_min.dat", 1, 2, 0, 8, 1, 1, 5, 1, 'Y', 'V', &other_min);
    sl::ReadRawGet_BSTATS("ext2_inc.dat", 1, 2, 0, 8, 1, 0, 8, 2, 'Y', 'V', &other_inc);
    // If the number of anchor scores differed, the ending could come from that alone. These two
    // checks make sure that only the minimum or only the increment is at odds with ext1_.
    ASSERT_EQ(other_min.ncat2, ext1_.ncat2);
    ASSERT_EQ(other_inc.ncat2, ext1_.ncat2);

    // Each entry differs from the external anchor scale 0 to 4 in the respect it names; int2_ has
    // four anchor scores instead of five.
    const struct {
        const char* what;
        const sl::BSTATS* yv;
    } cases[] = {{"another number of anchor scores", &int2_},
                 {"another anchor minimum only", &other_min},
                 {"another anchor increment only", &other_inc}};
    for (const auto& c : cases)
        for (char m : {'E', 'F', 'G', 'C', 'H', 'A'}) {
            // Names both the scale difference and the method code, as the loops try eighteen
            // combinations.
            SCOPED_TRACE(std::string(c.what) + " " + m);
            sl::INALL in;
            sl::RAWEQ_RESULTS r;
            EXPECT_FATAL(
                sl::Wrapper_CGEquate('C', m, 'N', 0.5, 0, 0.6, 0.7, &ext1_, c.yv, 0, &in, &r),
                "The anchor scores of xv and yv must have the same score scale");
        }
    // The linear methods only use the anchor moments.
    sl::INALL in;
    sl::RAWEQ_RESULTS r;
    // Even another number of anchor scores is accepted here, since means, deviations and the
    // covariance with the anchor are all that is used.
    sl::Wrapper_CGEquate('C', 'L', 'N', 0.5, 0, 0, 0, &ext1_, &int2_, 0, &in, &r);
    EXPECT_EQ(in.nmeth, 4);
    // Uses the same settings and results again; a call for the actual data may follow another one
    // on the same objects.
    sl::Wrapper_CGEquate('C', 'L', 'N', 0.5, 0, 0, 0, &ext1_, &other_inc, 0, &in, &r);
    EXPECT_EQ(in.nmeth, 4);
}

TEST_F(CinegDeathTest, LaterReplicationNeedsSizedResults)
{
    sl::INALL in;
    sl::RAWEQ_RESULTS r0, rb;
    // Fills the settings and r0 only. rb stays empty, which is the state the next call must
    // refuse.
    sl::Wrapper_CGEquate('C', 'C', 'N', 0.5, 0, 0, 0, &ext1_, &ext2_, 0, &in, &r0);
    // Replication 2 expects the arrays that replication 1 would have sized, so skipping from 0 to
    // 2 with an empty rb ends the program instead of writing out of bounds.
    EXPECT_FATAL(sl::Wrapper_CGEquate('C', 'C', 'N', 0.5, 0, 0, 0, &ext1_, &ext2_, 2, &in, &rb),
                 "was not sized for method 'C'");
    // Replication 1 sizes rb for chained equating alone, which is one row.
    sl::Wrapper_CGEquate('C', 'C', 'N', 0.5, 0, 0, 0, &ext1_, &ext2_, 1, &in, &rb);
    // The single row from 'C' is too small for the five rows of 'A', so being sized is not enough:
    // the size must fit the method of the current call.
    EXPECT_FATAL(sl::Wrapper_CGEquate('C', 'A', 'N', 0.5, 0, 0.6, 0.7, &ext1_, &ext2_, 2, &in, &rb),
                 "was not sized for method 'A'");
}

// Gauss-Legendre rules of 16, 32 and 64 points and their fixed entry points.
#include "scorelink/cll.hpp"

namespace scorelink {

namespace {

// Tables made by tests/cll/gauss_legendre.py (Newton iteration on the
// Legendre polynomials, rounded to 14 decimal places).
// 16-point rule: 8 positive nodes (ascending) and their weights.
constexpr double kGL16_nodes[8] = {
    0.09501250983764, 0.28160355077926, 0.45801677765723, 0.61787624440264,
    0.75540440835500, 0.86563120238783, 0.94457502307323, 0.98940093499165,
};
// Entry i belongs to node i and to its mirror image below zero, so the table must keep the order
// of the nodes. The eight weights add up to 1, because both halves together give the length 2 of
// [-1, 1].
constexpr double kGL16_weights[8] = {
    0.18945061045507, 0.18260341504492, 0.16915651939500, 0.14959598881658,
    0.12462897125553, 0.09515851168249, 0.06225352393865, 0.02715245941175,
};
// 32-point rule: 16 positive nodes (ascending) and their weights.
constexpr double kGL32_nodes[16] = {
    0.04830766568774, 0.14447196158280, 0.23928736225214, 0.33186860228213,
    0.42135127613064, 0.50689990893223, 0.58771575724076, 0.66304426693022,
    0.73218211874029, 0.79448379596794, 0.84936761373257, 0.89632115576605,
    0.93490607593774, 0.96476225558751, 0.98561151154527, 0.99726386184948,
};
constexpr double kGL32_weights[16] = {
    0.09654008851473, 0.09563872007927, 0.09384439908080, 0.09117387869576,
    0.08765209300440, 0.08331192422695, 0.07819389578707, 0.07234579410885,
    0.06582222277636, 0.05868409347854, 0.05099805926238, 0.04283589802223,
    0.03427386291302, 0.02539206530926, 0.01627439473091, 0.00701861000947,
};
// 64-point rule: 32 positive nodes (ascending) and their weights.
constexpr double kGL64_nodes[32] = {
    0.02435029266342, 0.07299312178780, 0.12146281929612, 0.16964442042399,
    0.21742364374001, 0.26468716220877, 0.31132287199021, 0.35722015833767,
    0.40227015796399, 0.44636601725346, 0.48940314570705, 0.53127946401989,
    0.57189564620263, 0.61115535517239, 0.64896547125466, 0.68523631305423,
    0.71988185017161, 0.75281990726053, 0.78397235894334, 0.81326531512280,
    0.84062929625258, 0.86599939815409, 0.88931544599511, 0.91052213707850,
    0.92956917213194, 0.94641137485840, 0.96100879965205, 0.97332682778991,
    0.98333625388463, 0.99101337147674, 0.99634011677196, 0.99930504173577,
};
constexpr double kGL64_weights[32] = {
    0.04869095700914, 0.04857546744150, 0.04834476223480, 0.04799938859646,
    0.04754016571483, 0.04696818281621, 0.04628479658131, 0.04549162792742,
    0.04459055816376, 0.04358372452932, 0.04247351512365, 0.04126256324262,
    0.03995374113272, 0.03855015317862, 0.03705512854024, 0.03547221325688,
    0.03380516183714, 0.03205792835485, 0.03023465707240, 0.02833967261426,
    0.02637746971505, 0.02435270256871, 0.02227017380838, 0.02013482315353,
    0.01795171577570, 0.01572603047602, 0.01346304789672, 0.01116813946013,
    0.00884675982636, 0.00650445796898, 0.00414703326056, 0.00178328072170,
};

}  // namespace

// The first member counts the positive nodes, half the points of the rule: 8 here gives 16 points,
// each node t being used at the midpoint plus and minus t times the half-length of the interval.
const GL_RULE gl_rule_16 = {8, kGL16_nodes, kGL16_weights};
// cll/synthetic.cpp sizes its anchor arrays for 16 pairs and reads the nodes of this rule
// directly, so the count here and kPairs there have to change together.
const GL_RULE gl_rule_32 = {16, kGL32_nodes, kGL32_weights};
// Over [0, 40] the outermost points are 20 - 20 * 0.999305 = 0.0139 and 39.9861, so an integrand
// is not evaluated at the limits themselves.
const GL_RULE gl_rule_64 = {32, kGL64_nodes, kGL64_weights};

double gl_integrate_16(GL_FUNC f, double a, double b, int i1, const double* i2)
{
    // The lambda binds the two extra arguments, leaving the function of x alone that gl_integrate
    // takes. i2 is handed through untouched, so its length is a matter between the caller and f.
    return gl_integrate(gl_rule_16, [&](double x) { return f(i1, i2, x); }, a, b);
}

double gl_integrate_32(GL_FUNC f, double a, double b, int i1, const double* i2)
{
    return gl_integrate(gl_rule_32, [&](double x) { return f(i1, i2, x); }, a, b);
}

double gl_integrate_64(GL_FUNC f, double a, double b, int nb, const double* coef)
{
    return gl_integrate(gl_rule_64, [&](double x) { return f(nb, coef, x); }, a, b);
}

double gl_integrate_64k(GL_FUNC_K f, double a, double b, int nb, const double* coef, int k)
{
    // With cll_exp_poly_xk as f this integrates x^k times the unnormalised density. k = 0 gives
    // the plain integral, by which the others are divided to get raw moments.
    return gl_integrate(gl_rule_64, [&](double x) { return f(nb, coef, x, k); }, a, b);
}

double gl_integrate_2d_64(GL_FUNC_2D f, const BLL_FIT* fit, double a, double b, double c,
                          double d)
{
    return gl_integrate_2d(gl_rule_64, [&](double x, double v) { return f(fit, x, v); }, a, b, c,
                           d);
}

// With the rule applied in both variables, 32 points each make 1024 evaluations of f, against 4096
// for the 64-point rule.
double gl_integrate_2d_32(GL_FUNC_2D f, const BLL_FIT* fit, double a, double b, double c,
                          double d)
{
    return gl_integrate_2d(gl_rule_32, [&](double x, double v) { return f(fit, x, v); }, a, b, c,
                           d);
}

}  // namespace scorelink

// Internal pieces of the IRT room: all-category probability kernels shared by
// the public response functions and the characteristic-curve criteria, the
// derivative factors, and scratch storage.
#pragma once

#include <cstddef>
#include <cstdio>
#include <new>
#include <vector>

#include "core/line_fields.hpp"
#include "scorelink/irt.hpp"

namespace scorelink::detail {

// Runs an allocation; a failure ends the program with message.
template <class F>
void allocate_or_die(const char* message, F&& allocate)
{
    try {
        allocate();
    } catch (const std::bad_alloc&) {
        fatal_exit(message);
    }
}

// The parameters of one item (of a form, or one side of a common item) in
// the layout of IRT_ITEM.
struct ItemView {
    int model = 0;
    int ncat = 0;
    double D = 0.0;
    const double* a = nullptr;
    const double* b = nullptr;
    const double* c = nullptr;
};

inline ItemView view_of(const IRT_ITEM& it)
{
    return {it.model, it.ncat, it.D, it.a.data(), it.b.data(), it.c.data()};
}
inline ItemView new_side(const IRT_PAIR& p)
{
    return {p.model, p.ncat, p.D, p.new_a.data(), p.new_b.data(), p.new_c.data()};
}
inline ItemView old_side(const IRT_PAIR& p)
{
    return {p.model, p.ncat, p.D, p.old_a.data(), p.old_b.data(), p.old_c.data()};
}

// Doubles for one call, on the stack when few are needed.
class Scratch {
public:
    explicit Scratch(std::size_t n)
    {
        if (n > sizeof local_ / sizeof local_[0]) {
            heap_.resize(n);
            p_ = heap_.data();
        }
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    double* get() { return p_; }

private:
    double local_[40];
    std::vector<double> heap_;
    double* p_ = local_;
};

// An item's exponents under one scale transformation (A, B) and direction
// (old = true: "old", false: "new"), prepared once and evaluated at many
// abilities with the same arithmetic as the direct formulas:
//   L3, GR: z_k = m (theta - s[k]) with m = -D a*, s[k] = b*_k (L3: k = 2,
//           c in coef[1]); P*_k = 1 / (1 + exp(z_k)), L3 P_2 = c + (1 - c) / (1 + exp(z))
//   PC:     z_i = (theta alpha_i + beta_i) - gamma_i
//   NR:     z_i = theta alpha_i + beta_i
// coef holds coef_size(ncat) doubles: m or alpha in [0..ncat], beta in
// [ncat + 1 ..], gamma in [2 (ncat + 1) ..].
inline std::size_t coef_size(int ncat)
{
    return 3 * (static_cast<std::size_t>(ncat) + 1);
}
void prepare_item(const ItemView& it, bool old, double A, double B, double* coef);

// The state of a prepared item at theta from which its probabilities and
// their derivatives follow: S[1..ncat + 1] the GR cumulative probabilities
// P*_k (P*_1 = 1, P*_(ncat+1) = 0), S[1..ncat] the category probabilities
// of the other models. work holds at least ncat + 2 doubles. The PC and NR
// ratios are evaluated as printed unless their sum of exponentials
// overflows or falls below the normal range; then the largest exponent is
// subtracted first. L3's lower category likewise.
inline std::size_t state_size(int ncat)
{
    return static_cast<std::size_t>(ncat) + 2;
}
void prepared_state(const ItemView& it, const double* coef, double theta, double* S, double* work);
// prepared_state at theta[1..npts], the state of point i at
// S + (i - 1) stride.
void prepared_states(const ItemView& it, const double* coef, int npts, const double* theta,
                     double* S, std::size_t stride, double* work);
// Category probabilities P[1..ncat] from a state.
void state_probs(const ItemView& it, const double* S, double* P);
// Derivatives dP[1..ncat] with respect to the ability u at which the
// untransformed item is evaluated, from a state and its probabilities.
void state_dprobs_du(const ItemView& it, const double* S, const double* P, double* dP);

// Category probabilities P[1..ncat] of a prepared item at theta; work holds
// at least 2 (ncat + 2) doubles.
void prepared_probs(const ItemView& it, const double* coef, double theta, double* P, double* work);

// GR cumulative probability of category k or higher.
double gr_star(int k, double theta, double D, double a, double b_k, bool old, double A, double B);

// Prepared and evaluated in one call.
void item_probs(const ItemView& it, double theta, bool old, double A, double B, double* P);

// du/dA and du/dB of the two directions.
inline double du_dA(bool old, double theta, double A, double B)
{
    return old ? -(theta - B) / (A * A) : theta;
}
inline double du_dB(bool old, double A)
{
    return old ? -1.0 / A : 1.0;
}

bool is_old_direction(const char* direction);

// A file name that stands for no file: none given, or "NULL".
bool is_null_name(const char* name);

// The named file opened for reading, or the end of the program with failure.
// The handle closes it, also when a reader ends the program.
File open_input(const char* name, const char* failure);

// A report line naming an input file (format holds one %s), followed by a
// copy of the file when print_files is 1.
void print_input_file(std::FILE* fp, const char* format, const char* name, int print_files);

// An item parameter or ability distribution file read through open_input.
std::vector<IRT_ITEM> read_items(const char* name, const char* which, const char* failure,
                                 IRT_FORMS* StInfo);
void read_theta(const char* name, const char* which, const char* failure, IRT_FORMS* StInfo);

// Forgets the inputs of the characteristic-curve criteria (for a caller that
// is about to release them) and the storage derived from them.
void clear_link_state();

}  // namespace scorelink::detail

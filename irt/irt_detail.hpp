// Internal pieces of the IRT room: all-category probability kernels shared by
// the public response functions and the characteristic-curve criteria, the
// derivative factors, and scratch storage.
#pragma once

#include <cstddef>
#include <vector>

#include "scorelink/irt.hpp"

namespace scorelink::detail {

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

// Category probabilities P[1..ncat] of a model at theta after the scale
// transformation (A, B) in the direction old (true: "old", false: "new").
// The PC and NR ratios are evaluated as printed unless their sum of
// exponentials overflows or falls below the normal range; then the largest
// exponent is subtracted first. L3's lower category likewise.
void l3_probs(double theta, double D, double a, double b, double c, bool old, double A, double B,
              double* P);
double gr_star(int k, double theta, double D, double a, double b_k, bool old, double A, double B);
void gr_probs(int ncat, double theta, double D, double a, const double* b, bool old, double A,
              double B, double* P);
void pc_probs(int ncat, double theta, double D, double a, const double* b, bool old, double A,
              double B, double* P);
void nr_probs(int ncat, double theta, const double* a, const double* c, bool old, double A,
              double B, double* P);
void item_probs(const ItemView& it, double theta, bool old, double A, double B, double* P);

// Probabilities P[1..ncat] and their derivatives dP[1..ncat] with respect to
// the ability u at which the untransformed item is evaluated. work holds at
// least ncat + 2 doubles.
void item_probs_du(const ItemView& it, double theta, bool old, double A, double B, double* P,
                   double* dP, double* work);

// du/dA and du/dB of the two directions.
inline double du_dA(bool old, double theta, double A, double B)
{
    return old ? -(theta - B) / (A * A) : theta;
}
inline double du_dB(bool old, double A) { return old ? -1.0 / A : 1.0; }

bool is_old_direction(const char* direction);

}  // namespace scorelink::detail

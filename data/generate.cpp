// Generator of the synthetic sample data in data/ (see data/README.md).
//
//   scorelink-gendata [output-directory]
//
// Every file is a deterministic function of the seed below: item parameters
// and abilities are drawn from one splitmix64 stream, item responses follow
// the three-parameter logistic model
//     P(correct | theta) = c + (1 - c) / (1 + exp(-1.7 a (theta - b))).
// Running the generator again reproduces the files byte for byte.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr std::uint64_t kSeed = 20261221;

class Rng {
public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next()
    {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Uniform on [0, 1) with 53 random bits.
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }
    // Standard normal by the polar method.
    double normal()
    {
        for (;;) {
            const double u = 2.0 * uniform() - 1.0;
            const double v = 2.0 * uniform() - 1.0;
            const double s = u * u + v * v;
            if (s > 0.0 && s < 1.0) return u * std::sqrt(-2.0 * std::log(s) / s);
        }
    }

private:
    std::uint64_t state_;
};

struct Item {
    double a, b, c;
};

std::vector<Item> make_items(Rng& rng, int count, double b_shift)
{
    std::vector<Item> items(count);
    for (Item& it : items) {
        it.a = 0.6 + 0.9 * rng.uniform();
        it.b = 0.9 * rng.normal() + b_shift;
        it.c = 0.12 + 0.10 * rng.uniform();
    }
    return items;
}

int respond(Rng& rng, const Item& it, double theta)
{
    const double p = it.c + (1.0 - it.c) / (1.0 + std::exp(-1.7 * it.a * (theta - it.b)));
    return rng.uniform() < p ? 1 : 0;
}

int number_correct(Rng& rng, const std::vector<Item>& items, double theta)
{
    int score = 0;
    for (const Item& it : items) score += respond(rng, it, theta);
    return score;
}

std::FILE* open_out(const std::string& dir, const char* name)
{
    const std::string path = dir + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(1);
    }
    return f;
}

void write_freq_file(const std::string& dir, const char* name, const std::vector<int>& counts)
{
    std::FILE* f = open_out(dir, name);
    for (std::size_t s = 0; s < counts.size(); s++) std::fprintf(f, "%3zu %6d\n", s, counts[s]);
    std::fclose(f);
}

// Raw-to-scale table for raw scores 0..nitems plus the bounds -0.5 and
// nitems + 0.5: smooth and strictly increasing, from lo to hi.
void write_conversion_table(const std::string& dir, const char* name, int nitems, double lo,
                            double hi, double wiggle)
{
    std::FILE* f = open_out(dir, name);
    const double pi = 3.14159265358979323846;
    auto scale = [&](double raw) {
        const double p = (raw + 0.5) / (nitems + 1.0);
        return lo + (hi - lo) * p + wiggle * std::sin(pi * p);
    };
    std::fprintf(f, "%6.1f %10.4f\n", -0.5, scale(-0.5));
    for (int r = 0; r <= nitems; r++) std::fprintf(f, "%6.1f %10.4f\n", double(r), scale(r));
    std::fprintf(f, "%6.1f %10.4f\n", nitems + 0.5, scale(nitems + 0.5));
    std::fclose(f);
}

// Common-item data: one line per examinee, responses to the 36 items in
// columns 1-36, total score in 37-38 and anchor score in 39-40. Every third
// position holds a common item.
void write_cineg_file(const std::string& dir, const char* name, Rng& rng,
                      const std::vector<Item>& unique, const std::vector<Item>& anchor, int n,
                      double mean, double sd)
{
    std::FILE* f = open_out(dir, name);
    for (int person = 0; person < n; person++) {
        const double theta = mean + sd * rng.normal();
        char responses[37];
        int total = 0, common = 0, iu = 0, ia = 0;
        for (int pos = 1; pos <= 36; pos++) {
            const bool is_anchor = pos % 3 == 0;
            const int u = respond(rng, is_anchor ? anchor[ia++] : unique[iu++], theta);
            responses[pos - 1] = static_cast<char>('0' + u);
            total += u;
            if (is_anchor) common += u;
        }
        responses[36] = '\0';
        std::fprintf(f, "%s%2d%2d\n", responses, total, common);
    }
    std::fclose(f);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 ? argv[1] : ".";
    Rng rng(kSeed);

    // Random groups: two 40-item forms, two groups from N(0, 1).
    const std::vector<Item> form_x = make_items(rng, 40, 0.0);
    const std::vector<Item> form_y = make_items(rng, 40, -0.15);
    std::vector<int> fx(41, 0), fy(41, 0);
    for (int p = 0; p < 3000; p++) fx[number_correct(rng, form_x, rng.normal())]++;
    for (int p = 0; p < 3200; p++) fy[number_correct(rng, form_y, rng.normal())]++;
    write_freq_file(dir, "vetramathfreq.dat", fx);
    write_freq_file(dir, "vetramathyfreq.dat", fy);

    // Single group: 2000 persons from N(0, 1) take both 40-item forms.
    {
        std::FILE* f = open_out(dir, "vetramathxy.dat");
        for (int p = 0; p < 2000; p++) {
            const double theta = rng.normal();
            const int x = number_correct(rng, form_x, theta);
            const int y = number_correct(rng, form_y, theta);
            std::fprintf(f, "%2d %2d\n", x, y);
        }
        std::fclose(f);
    }

    // Common items, internal anchor: 12 common items, 24 unique items per form.
    const std::vector<Item> anchor = make_items(rng, 12, 0.0);
    const std::vector<Item> unique_x = make_items(rng, 24, 0.1);
    const std::vector<Item> unique_y = make_items(rng, 24, -0.1);
    write_cineg_file(dir, "mondatx.dat", rng, unique_x, anchor, 1655, 0.0, 1.0);
    write_cineg_file(dir, "mondaty.dat", rng, unique_y, anchor, 1638, 0.25, 1.1);

    // Raw-to-scale conversion tables of the two old forms.
    write_conversion_table(dir, "yctmath.dat", 40, 100.0, 150.0, 8.0);
    write_conversion_table(dir, "yctmondat.dat", 36, 0.5, 36.5, 2.0);
    return 0;
}

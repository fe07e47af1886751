// ItemPairsRead on arbitrary bytes, with two fixed forms of eight items:
// IDs 1-7 on the new form and 11-17 on the old, every model, and ID 7 and ID
// 17 used twice.
#include <cstring>
#include <vector>

#include "fuzz_support.hpp"
#include "scorelink/irt.hpp"

namespace fz = scorelink::fuzz;
namespace sl = scorelink;

namespace {

// The IDs and constants set up pairs that must be refused as well as good ones. Item 1 can pair
// with 11, but item 6 has D = 1.0 while the old L3 items have 1.7, and ID 7 names two items.
const char kNewItems[] =
    "8\n"
    "1 L3 2 0 1 1.7\n 1.10 -0.50 0.20\n"
    "2 l3 2 0 1 1.7\n 0.80 0.60 0.15\n"
    "3 GR 4 0 1 2 3 1.7\n 0.95 -1.10 0.05 1.20\n"
    "4 PC 3 0 1 2 1.7\n 0.75 0.30 0.0 0.60 -0.60\n"
    "5 NR 3 0 1 2 1.0\n -0.90 0.20 0.70 -0.30 0.50 -0.20\n"
    "6 L3 2 0 1 1.0\n 1.30 1.20 0.25\n"
    "7 GR 2 0 1 1.7\n 0.70 0.10\n"
    "7 L3 2 0 1 1.7\n 1.00 0.00 0.20\n";

const char kOldItems[] =
    "8\n"
    "11 L3 2 0 1 1.7\n 0.97 -0.36 0.19\n"
    "12 GR 2 0 1 1.7\n 0.69 0.91\n"
    "13 GR 4 0 1 2 3 1.7\n 0.84 -1.05 0.27 1.57\n"
    "14 PC 3 0 1 2 1.7\n 0.66 0.55 0.0 0.70 -0.68\n"
    "15 NR 3 0 1 2 1.0\n -0.79 0.18 0.60 -0.15 0.47 -0.32\n"
    "16 L3 2 0 1 1.7\n 1.10 0.10 0.20\n"
    "17 L3 2 0 1 1.7\n 1.00 0.00 0.20\n"
    "17 GR 2 0 1 1.7\n 0.60 0.30\n";

// Both forms are read into the same st, which ItemPairsRead later needs together with the two item
// vectors.
struct Forms {
    sl::IRT_FORMS st;
    std::vector<sl::IRT_ITEM> nw, od;
    Forms()
    {
        const std::string n = fz::write_file("new.par", kNewItems, std::strlen(kNewItems));
        const std::string o = fz::write_file("old.par", kOldItems, std::strlen(kOldItems));
        const fz::Stream fn(n), fo(o);
        // Here an ending is a finding, unlike for the fuzzer's bytes: the fixed forms must be read
        // in full.
        FUZZ_CHECK(fz::finished([&] {
            nw = sl::ItemInfoRead(fn.get(), "new", &st, "new.par");
            od = sl::ItemInfoRead(fo.get(), "old", &st, "old.par");
        }));
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fz::FilesClosed files_closed;
    // Built once, at the first input. Its two streams close inside the constructor, so
    // files_closed finds no descriptor left over from it.
    static const Forms forms;
    const std::string path = fz::write_input(data, size);
    const fz::Stream in(path);
    // Each input works on its own copy, because the read sets n_common and the shared forms must
    // stay as first parsed.
    sl::IRT_FORMS st = forms.st;
    std::vector<sl::IRT_PAIR> pairs;
    if (!fz::finished([&] {
            pairs =
                sl::ItemPairsRead(in.get(), forms.nw.data(), forms.od.data(), &st, path.c_str());
        }))
        return 0;
    FUZZ_CHECK(st.n_common >= 0 && st.n_common <= 8);
    FUZZ_CHECK(pairs.size() == static_cast<std::size_t>(st.n_common) + 1);
    for (int r = 1; r <= st.n_common; r++) {
        const sl::IRT_PAIR& p = pairs[r];
        int nmatch = 0, omatch = 0;
        const sl::IRT_ITEM *n = nullptr, *o = nullptr;
        // The search goes on after a match so that repeated IDs are counted: a pair naming ID 7
        // gives nmatch = 2 and fails the check below. That check also ensures n and o are set
        // before they are dereferenced.
        for (int j = 1; j <= 8; j++) {
            if (forms.nw[j].id == p.new_id) nmatch++, n = &forms.nw[j];
            if (forms.od[j].id == p.old_id) omatch++, o = &forms.od[j];
        }
        FUZZ_CHECK(nmatch == 1 && omatch == 1);
        FUZZ_CHECK(p.model == n->model && p.model == o->model);
        FUZZ_CHECK(p.ncat == n->ncat && p.ncat == o->ncat && p.D == n->D && p.D == o->D);
        const std::size_t len = static_cast<std::size_t>(p.ncat) + 1;
        for (const std::vector<double>* v : {&p.scoring, &p.new_a, &p.new_b, &p.new_c, &p.new_d,
                                             &p.old_a, &p.old_b, &p.old_c, &p.old_d})
            FUZZ_CHECK(v->size() == len);
    }
    sl::ItemPairsFree(&pairs, &st);
    return 0;
}

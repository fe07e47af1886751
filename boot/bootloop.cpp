// The bootstrap driver, serial and with replications equated on threads.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "boot/resample_detail.hpp"
#include "core/support.hpp"
#include "scorelink/boot.hpp"
#include "scorelink/equate.hpp"
#include "scorelink/scale.hpp"

namespace scorelink {

namespace {

// The records of one replication, sized on their first replication and
// reused.
struct Replication {
    USTATS x, y;
    BSTATS xv, yv, xy;
    BB_FIT bbx, bby;
    ULL_FIT ullx, ully;
    BLL_FIT bllxv, bllyv, bllxy;
    RAWEQ_RESULTS r;
    SSEQ_RESULTS s;
};

// What the draws of the resampled records need of the actual data or fits,
// the same on every replication and so found once per bootstrap: the cells
// of data resampled by person (with the bounds of their ranks) and of fits
// resampled from their proportions, tabulated. A replication resamples at
// most two records, first and second.
struct Sources {
    std::vector<double> bound[2];
    detail::DrawCells cells[2];
};

// The cells of a record of k cells resampled by person.
template <class Record>
void prepare_ranks(const Record* record, int k, Sources& src, int i)
{
    src.bound[i].assign(static_cast<std::size_t>(std::max(k, 0)), 0.0);
    detail::rank_bounds(record, src.bound[i].data());
    src.cells[i] = detail::rank_cells(src.bound[i].data(), k, record->n);
    detail::tabulate(src.cells[i]);
}

void prepare(const USTATS* s, Sources& src, int i)
{
    prepare_ranks(s, s->ncat, src, i);
}

void prepare(const BSTATS* b, Sources& src, int i)
{
    prepare_ranks(b, std::max(b->ncat1 * b->ncat2, 0), src, i);
}

template <class Fit>
void prepare(const Fit* fit, Sources& src, int i)
{
    src.cells[i] = detail::fitted_cells(fit);
    detail::tabulate(src.cells[i]);
}

// The copy set up by the replication rule for rep and its draws.
template <class Record>
void draw(const Record* actual, const Sources& src, int i, int rep, int* seed, Record* copy)
{
    detail::size_resample(actual, rep, copy);
    detail::draw_resample(actual, src.cells[i], seed, copy);
}

// One equating the bootstrap knows, in three steps: prepare finds the
// sources once per bootstrap; draw sets up the replication's copies for rep
// and makes all its draws, first record then second (in the thread that owns
// the seed); equate completes the copies and calls the same wrapper as on
// the actual data with rep into the replication's results (anywhere: it
// reads only its own records and the actual data and fits, and writes only
// inall->bootrep and the replication's records).
struct Bootstrappable {
    char design;
    char smooth;
    void (*prepare)(const INALL* inall, Sources& src);
    void (*draw)(const INALL* inall, const Sources& src, int rep, int* seed, Replication& b);
    void (*equate)(INALL* inall, int rep, Replication& b);
};

const Bootstrappable kBootstrappable[] = {
    {'R', 'N',
     [](const INALL* in, Sources& src) {
         prepare(in->x, src, 0);
         prepare(in->y, src, 1);
     },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->x, src, 0, rep, seed, &b.x);
         draw(in->y, src, 1, rep, seed, &b.y);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->x, &b.x);
         detail::complete_resample(in->y, &b.y);
         Wrapper_RGEquate('R', in->method, 'N', &b.x, &b.y, rep, in, &b.r);
     }},
    {'S', 'N', [](const INALL* in, Sources& src) { prepare(in->xy, src, 0); },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->xy, src, 0, rep, seed, &b.xy);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->xy, &b.xy);
         Wrapper_SGEquate('S', in->method, 'N', &b.xy, rep, in, &b.r);
     }},
    {'C', 'N',
     [](const INALL* in, Sources& src) {
         prepare(in->xv, src, 0);
         prepare(in->yv, src, 1);
     },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->xv, src, 0, rep, seed, &b.xv);
         draw(in->yv, src, 1, rep, seed, &b.yv);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->xv, &b.xv);
         detail::complete_resample(in->yv, &b.yv);
         Wrapper_CGEquate('C', in->method, 'N', in->w1, in->anchor, in->rv1, in->rv2, &b.xv, &b.yv,
                          rep, in, &b.r);
     }},
    {'R', 'B',
     [](const INALL* in, Sources& src) {
         prepare(in->bbx, src, 0);
         prepare(in->bby, src, 1);
     },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->bbx, src, 0, rep, seed, &b.bbx);
         draw(in->bby, src, 1, rep, seed, &b.bby);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->bbx, &b.bbx);
         detail::complete_resample(in->bby, &b.bby);
         Wrapper_RGBetaBin('R', 'E', 'B', in->x, in->y, &b.bbx, &b.bby, rep, in, &b.r);
     }},
    {'R', 'L',
     [](const INALL* in, Sources& src) {
         prepare(in->ullx, src, 0);
         prepare(in->ully, src, 1);
     },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->ullx, src, 0, rep, seed, &b.ullx);
         draw(in->ully, src, 1, rep, seed, &b.ully);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->ullx, &b.ullx);
         detail::complete_resample(in->ully, &b.ully);
         Wrapper_RGLogLin('R', 'E', 'L', in->x, in->y, &b.ullx, &b.ully, rep, in, &b.r);
     }},
    {'S', 'L', [](const INALL* in, Sources& src) { prepare(in->bllxy, src, 0); },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->bllxy, src, 0, rep, seed, &b.bllxy);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->bllxy, &b.bllxy);
         Wrapper_SGLogLin('S', 'E', 'L', in->xy, &b.bllxy, rep, in, &b.r);
     }},
    {'C', 'L',
     [](const INALL* in, Sources& src) {
         prepare(in->bllxv, src, 0);
         prepare(in->bllyv, src, 1);
     },
     [](const INALL* in, const Sources& src, int rep, int* seed, Replication& b) {
         draw(in->bllxv, src, 0, rep, seed, &b.bllxv);
         draw(in->bllyv, src, 1, rep, seed, &b.bllyv);
     },
     [](INALL* in, int rep, Replication& b) {
         detail::complete_resample(in->bllxv, &b.bllxv);
         detail::complete_resample(in->bllyv, &b.bllyv);
         Wrapper_CGLogLin('C', in->method, 'L', in->w1, in->anchor, in->rv1, in->rv2, in->xv,
                          in->yv, &b.bllxv, &b.bllyv, rep, in, &b.r);
     }},
};

const Bootstrappable* find_bootstrappable(char design, char smooth)
{
    for (const Bootstrappable& b : kBootstrappable)
        if (b.design == design && b.smooth == smooth) return &b;
    return nullptr;
}

// The scale scores of a replication's equated raw scores, with the settings
// the actual-data call of Wrapper_ESS stored in inall.
void scale_scores(INALL* inall, const std::string& yct_file, Replication& b)
{
    Wrapper_ESS(inall, &b.r, inall->minp, inall->maxp, inall->incp, yct_file.c_str(),
                inall->ss_digit, inall->ss_low, inall->ss_high, &b.s);
}

void add_replication(const Matrix<double>& values, int nmeth, int ncat, Matrix<double>& sum,
                     Matrix<double>& sumsq)
{
    for (int k = 0; k < nmeth; k++) {
        const double* v = values[k];
        double* s = sum[k];
        double* q = sumsq[k];
        for (int j = 0; j < ncat; j++) {
            s[j] += v[j];
            q[j] += v[j] * v[j];
        }
    }
}

// The running sums of a bootstrap: the replications' results added in
// replication order.
struct Sums {
    const INALL* inall = nullptr;
    int nmeth = 0, ncat = 0;
    BOOT_RAW_SE* braw = nullptr;
    BOOT_SS_SE* bss = nullptr;

    void add(const Replication& b) const
    {
        add_replication(b.r.eraw, nmeth, ncat, braw->mean, braw->bse);
        if (!bss) return;
        add_replication(b.s.essu, nmeth, ncat, bss->meanu, bss->bseu);
        if (inall->ss_digit > 0) add_replication(b.s.essr, nmeth, ncat, bss->meanr, bss->bser);
    }
};

// Turns the sums into means and standard errors and forms the average
// standard error weighted by the X frequencies. When all_variances is false
// only the variances above the threshold enter the average.
void finish(const INALL* inall, int ncat, Matrix<double>& mean, Matrix<double>& bse,
            std::vector<double>& ave, bool all_variances)
{
    const double nb = inall->nboot;
    for (int k = 0; k < inall->nmeth; k++) {
        for (int j = 0; j < ncat; j++) {
            mean[k][j] /= nb;
            const double v = (bse[k][j] / nb - mean[k][j] * mean[k][j]) * nb / (nb - 1.0);
            const bool positive = v > 0.00001;
            if (all_variances || positive) ave[k] += inall->xfd[j] * v;
            bse[k][j] = positive ? std::sqrt(v) : 0.0;
        }
        ave[k] = std::sqrt(ave[k] / inall->n);
    }
}

// The checks and zeroed sums that start a bootstrap of nboot replications.
const Bootstrappable* start(const char* who, INALL* inall, int nboot, const int* seed,
                            BOOT_RAW_SE* braw, BOOT_SS_SE* bss, Sums* sums)
{
    detail::require_pointer(who, "inall", inall);
    detail::require_pointer(who, "seed", seed);
    detail::require_pointer(who, "braw", braw);
    // Standard errors divide by nboot - 1.
    if (nboot < 2)
        detail::fatal_format(
            "\n%s: nboot = %d; bootstrap standard errors need at least 2 "
            "replications",
            who, nboot);
    if (inall->family != EquatingFamily::none && inall->family != EquatingFamily::observed)
        detail::fatal_format(
            "\n%s: the settings were written by %s, which the bootstrap does not replicate; call "
            "its wrapper with rep 1, 2, ... on resampled data instead",
            who, equating_family_name(inall->family));
    const Bootstrappable* equating = find_bootstrappable(inall->design, inall->smooth);
    if (!equating) {
        // No design code: the settings were never written.
        if (inall->design == '\0') detail::require_equating_settings(who, inall, true);
        detail::fatal_format("\n%s: no bootstrap is available for design %s with smoothing %s", who,
                             detail::CodeText(inall->design).text,
                             detail::CodeText(inall->smooth).text);
    }
    detail::require_equating_settings(who, inall, true);
    if (bss &&
        (detail::scale_problem(inall->minp, inall->maxp, inall->incp) || inall->yct.rows() != 2 ||
         inall->yct.cols() != nscores(inall->maxp, inall->minp, inall->incp) + 2))
        detail::fatal_format(
            "\n%s: scale scores need the conversion table that Wrapper_ESS "
            "reads on the actual data; call it first, or pass no BOOT_SS_SE",
            who);

    const int nmeth = inall->nmeth;
    const int ncat = nscores(inall->max, inall->min, inall->inc);
    inall->nboot = nboot;
    braw->mean.assign(nmeth, ncat, 0.0);
    braw->bse.assign(nmeth, ncat, 0.0);
    braw->ave_bse.assign(static_cast<std::size_t>(nmeth), 0.0);
    if (bss) {
        bss->meanu.assign(nmeth, ncat, 0.0);
        bss->bseu.assign(nmeth, ncat, 0.0);
        bss->ave_bseu.assign(static_cast<std::size_t>(nmeth), 0.0);
        bss->meanr.assign(nmeth, ncat, 0.0);
        bss->bser.assign(nmeth, ncat, 0.0);
        bss->ave_bser.assign(static_cast<std::size_t>(nmeth), 0.0);
    }
    *sums = {inall, nmeth, ncat, braw, bss};
    return equating;
}

// The means and standard errors from the sums; the bootstrap is over.
void end(INALL* inall, const Sums& sums)
{
    finish(inall, sums.ncat, sums.braw->mean, sums.braw->bse, sums.braw->ave_bse, true);
    if (BOOT_SS_SE* bss = sums.bss) {
        finish(inall, sums.ncat, bss->meanu, bss->bseu, bss->ave_bseu, false);
        if (inall->ss_digit > 0)
            finish(inall, sums.ncat, bss->meanr, bss->bser, bss->ave_bser, false);
    }
    inall->bootrep = 0;
}

// One whole replication in the calling thread.
void replicate(const Bootstrappable* equating, INALL* inall, const Sources& src,
               const std::string& yct_file, bool with_scale, int rep, int* seed, Replication& b)
{
    inall->bootrep = rep;
    equating->draw(inall, src, rep, seed, b);
    equating->equate(inall, rep, b);
    if (with_scale) scale_scores(inall, yct_file, b);
}

// Replications 2 .. nboot with the equatings on nthreads workers: the
// calling thread draws every replication in order, kBatch replications to a
// slot of a window of 2 nthreads slots; a worker equates the slot's
// replications, in order, with its own copy of the settings; the calling
// thread adds each slot's results to the sums in replication order before it
// draws into the slot again (equating queued batches itself while it waits). Handing over
// replications in batches keeps the cost of waking threads small next to the draws. A record's
// first replication sizes it (as replication 1 does); later ones overwrite it.
class Pipeline {
public:
    static constexpr int kBatch = 8;

    // first: the records of replication 1, sized by its calls with rep 1.
    // Every slot starts as a copy of them, so that the replications on the
    // workers are called with their own numbers (rep 2 and later overwrite
    // arrays in place), as in the serial loop.
    Pipeline(const Bootstrappable* equating, const INALL* inall, const std::string& yct_file,
             bool with_scale, int nthreads, const Replication& first)
        : equating_(equating),
          yct_file_(yct_file),
          with_scale_(with_scale),
          slots_(static_cast<std::size_t>(2 * nthreads))
    {
        for (Slot& slot : slots_)
            for (Replication& b : slot.b) b = first;
        settings_.assign(static_cast<std::size_t>(nthreads), *inall);
        caller_settings_ = *inall;
        workers_.reserve(settings_.size());
        try {
            for (INALL& own : settings_) workers_.emplace_back([this, &own] { work(&own); });
        } catch (const std::system_error& e) {
            stop();
            detail::fatal_format("\nWrapper_BootLoopThreads: could not start a thread (%s)",
                                 e.what());
        }
    }

    ~Pipeline() { stop(); }

    Pipeline(const Pipeline&) = delete;
    Pipeline& operator=(const Pipeline&) = delete;

    void run(const INALL* inall, const Sources& src, int first, int last, int* seed,
             const Sums& sums)
    {
        const std::size_t window = slots_.size();
        std::size_t next = 0;  // the slot to draw into; the oldest batch in flight
        for (int rep = first; rep <= last; next = (next + 1) % window) {
            Slot& slot = slots_[next];
            combine(slot, sums);
            slot.count = std::min(kBatch, last - rep + 1);
            for (int t = 0; t < slot.count; t++, rep++) {
                slot.rep[t] = rep;
                equating_->draw(inall, src, rep, seed, slot.b[t]);
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot.done = false;
                queue_.push_back(&slot);
            }
            work_ready_.notify_one();
        }
        for (std::size_t t = 0; t < window; t++) combine(slots_[(next + t) % window], sums);
    }

private:
    struct Slot {
        Replication b[kBatch];
        int rep[kBatch] = {};  // the replication numbers the wrappers are called with
        int count = 0;  // replications drawn and not yet added to the sums
        bool done = false;
        // An ending taken over by a throwing handler on a worker: rethrown in
        // the calling thread when the slot's turn to be added comes.
        std::exception_ptr error;
    };

    // Lets the workers finish and waits for them.
    void stop()
    {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        work_ready_.notify_all();
        for (std::thread& t : workers_) t.join();
        workers_.clear();
    }

    void work(INALL* own)
    {
        for (;;) {
            Slot* slot;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                work_ready_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                if (queue_.empty()) return;
                slot = queue_.front();
                queue_.pop_front();
            }
            std::exception_ptr error;
            try {
                equate(own, *slot);
            } catch (...) {
                error = std::current_exception();
            }
            {
                std::lock_guard<std::mutex> lock(mutex_);
                slot->error = error;
                slot->done = true;
            }
            slot_done_.notify_one();  // only the calling thread waits for slots
        }
    }

    void equate(INALL* own, Slot& slot) const
    {
        for (int t = 0; t < slot.count; t++) {
            equating_->equate(own, slot.rep[t], slot.b[t]);
            if (with_scale_) scale_scores(own, yct_file_, slot.b[t]);
        }
    }

    // Waits until the slot's replications are equated and adds their results
    // to the sums, in order. While it waits the calling thread equates
    // batches still in the queue itself, with its own copy of the settings.
    void combine(Slot& slot, const Sums& sums)
    {
        if (slot.count == 0) return;
        std::unique_lock<std::mutex> lock(mutex_);
        while (!slot.done) {
            if (queue_.empty()) {
                slot_done_.wait(lock);
                continue;
            }
            Slot* other = queue_.front();
            queue_.pop_front();
            lock.unlock();
            equate(&caller_settings_, *other);
            lock.lock();
            other->done = true;
        }
        lock.unlock();
        if (slot.error) {
            slot.count = 0;
            std::rethrow_exception(std::exchange(slot.error, nullptr));
        }
        for (int t = 0; t < slot.count; t++) sums.add(slot.b[t]);
        slot.count = 0;
    }

    const Bootstrappable* equating_;
    const std::string& yct_file_;
    const bool with_scale_;
    std::vector<Slot> slots_;
    std::vector<INALL> settings_;
    INALL caller_settings_;
    std::vector<std::thread> workers_;
    std::mutex mutex_;
    std::condition_variable work_ready_, slot_done_;
    std::deque<Slot*> queue_;
    bool stop_ = false;
};

}  // namespace

void Wrapper_BootLoop(INALL* inall, int nboot, int* seed, BOOT_RAW_SE* braw, BOOT_SS_SE* bss)
{
    Sums sums;
    const Bootstrappable* equating =
        start("Wrapper_BootLoop", inall, nboot, seed, braw, bss, &sums);
    Sources src;
    equating->prepare(inall, src);
    const std::string yct_file = inall->yct_file;  // Wrapper_ESS stores it again
    Replication b;
    for (int rep = 1; rep <= nboot; rep++) {
        replicate(equating, inall, src, yct_file, bss != nullptr, rep, seed, b);
        sums.add(b);
    }
    end(inall, sums);
}

void Wrapper_BootLoopThreads(INALL* inall, int nboot, int* seed, BOOT_RAW_SE* braw, BOOT_SS_SE* bss,
                             int nthreads)
{
    if (nthreads < 1)
        detail::fatal_format(
            "\nWrapper_BootLoopThreads: the number of threads must be at least 1, not %d",
            nthreads);
    Sums sums;
    const Bootstrappable* equating =
        start("Wrapper_BootLoopThreads", inall, nboot, seed, braw, bss, &sums);
    Sources src;
    equating->prepare(inall, src);
    const std::string yct_file = inall->yct_file;
    // The first replication runs here, as in the serial loop: whatever ends
    // the program on the settings ends it here, in order.
    Replication b;
    replicate(equating, inall, src, yct_file, bss != nullptr, 1, seed, b);
    sums.add(b);
    if (nboot >= 2) {
        Pipeline pipeline(equating, inall, yct_file, bss != nullptr, std::min(nthreads, nboot - 1),
                          b);
        pipeline.run(inall, src, 2, nboot, seed, sums);
    }
    end(inall, sums);
}

}  // namespace scorelink

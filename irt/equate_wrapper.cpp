// The IRT equating wrapper: reads both forms (and for observed-score
// equating both ability distributions), runs true-score and/or
// observed-score equating, and fills the settings and results records that
// the report, Wrapper_ESS and the scale-score moments read.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "core/support.hpp"
#include "equate/support.hpp"
#include "irt/irt_detail.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

namespace {

// The moments of the raw scores of fit under its three distributions, on
// the form's scale lo..hi by inc.
void fitted_moments(IRT_FITDIST* fit, double lo, double hi, double inc)
{
    // This order fixes the meaning of the rows of fit->mts: 0 new group, 1 old group, 2 synthetic.
    // Print_IrtEquate() labels them 1, 2 and s by position.
    const std::vector<double>* dists[3] = {&fit->fd_new_group, &fit->fd_old_group,
                                           &fit->fd_synthetic};
    for (int g = 0; g < 3; g++)
        relfreq_moments(lo, hi, inc, fit->raw.data(), dists[g]->data(), fit->mts[g]);
}

}  // namespace

// The steps depend on each other: items are read before storage is sized, and storage is sized
// before the equatings fill it. The records keep the pointers to StInfo, the forms, result, xfd
// and setup, so these must outlive any use of inall by the reports.
void Wrapper_IrtEquate(char design, char method, double w1, const char* ItemNewFile,
                       const char* ItemOldFile, const char* DistNewFile, const char* DistOldFile,
                       IRT_FITDIST* NewForm, IRT_FITDIST* OldForm, IRT_EQRESULT* result,
                       IRT_FORMS* StInfo, const int* xfd, IRT_SETUP* setup, INALL* inall,
                       RAWEQ_RESULTS* r)
{
    const bool observed = method == 'O' || method == 'A';
    const bool true_score = method == 'T' || method == 'A';

    // 1-2. Input.
    std::vector<IRT_ITEM> NewItems =
        detail::read_items(ItemNewFile, "new", "can't open file for new form items \n", StInfo);
    std::vector<IRT_ITEM> OldItems =
        detail::read_items(ItemOldFile, "old", "can't open file for old form items \n", StInfo);
    if (observed) {
        // Written as a negated range test so that a NaN weight is refused too.
        if (!(w1 >= 0.0 && w1 <= 1.0) || detail::is_null_name(DistNewFile) ||
            detail::is_null_name(DistOldFile))
            fatal_exit(
                "\nIRT observed-score equating cannot be performed because\nw1<0 || w1>1 || "
                "DistNewFile == NULL || DistOldFile == NULL \n");
        detail::read_theta(DistNewFile, "new",
                           "can't open file for new form ability distribution \n", StInfo);
        detail::read_theta(DistOldFile, "old",
                           "can't open file for old form ability distribution \n", StInfo);
    }

    // 3. Raw-score scales and storage.
    EqResultMem(NewItems.data(), StInfo, result);
    EqRawFitMem(OldItems.data(), "old", StInfo, OldForm);
    EqRawFitMem(NewItems.data(), "new", StInfo, NewForm);

    // 4. The IRT settings.
    setup->method = method;
    setup->StInfo = StInfo;
    // Moved only after the memory routines have read the local vectors. From here on the items
    // belong to setup, and the equatings below reach them there.
    setup->NewItems = std::move(NewItems);
    setup->OldItems = std::move(OldItems);
    setup->result = result;
    setup->NewForm = NewForm;
    setup->OldForm = OldForm;
    setup->ItemNewFile = ItemNewFile;
    setup->ItemOldFile = ItemOldFile;
    // Under 'T' the ability file names are not checked and may be null, so an empty name is stored
    // in their place.
    setup->DistNewFile = observed ? DistNewFile : "";
    setup->DistOldFile = observed ? DistOldFile : "";

    // 5. The equating settings. The scale ends at the highest raw score the
    // arrays hold, so that every location count taken from it is nRaws.
    const int nx = NewForm->nRaws;
    inall->bootrep = 0;
    inall->family = EquatingFamily::irt;
    inall->design = design;
    inall->method = method;
    inall->w1 = w1;
    inall->min = StInfo->min_new;
    inall->inc = StInfo->inc_new;
    inall->max = index_score(nx - 1, StInfo->min_new, StInfo->inc_new);
    static const char* const kTrue = "IRT Tr Scr";
    static const char* const kObserved = "IRT Ob Scr";
    const char* labels[2] = {kTrue, kObserved};
    switch (method) {
        case 'T':
            inall->nmeth = 1;
            break;
        case 'O':
            inall->nmeth = 1;
            // Names are taken from the front of labels, so with a single observed-score method its
            // label has to come first.
            labels[0] = kObserved;
            break;
        case 'A':
            inall->nmeth = 2;
            break;
        default:
            fatal_exit("\nInvalid method\n");
    }
    detail::set_method_names(inall->names, 2, labels, inall->nmeth);

    // 6. Results.
    const int nmeth = inall->nmeth;
    r->eraw.assign(nmeth, nx, 0.0);
    // Zeros stay in place when no frequencies are given; the report then leaves the block out.
    r->mts.assign(nmeth, 4, 0.0);

    // 7-9. The equatings: true scores in column 0, observed scores after them.
    std::vector<IRT_ITEM>& nw = setup->NewItems;
    std::vector<IRT_ITEM>& od = setup->OldItems;
    if (true_score) {
        // Fills tse and theta for each of the nx raw scores; a nonzero return ends the program
        // before any score is copied to r.
        if (TrueScoreEquivalents(StInfo, nw.data(), od.data(), nx, NewForm->raw.data(),
                                 result->tse.data(), result->theta.data(), &result->low_new,
                                 &result->low_old) != 0)
            fatal_exit("\nIRT true score equating failed!\n");
        for (int i = 0; i < nx; i++) r->eraw[0][i] = result->tse[i];
    }
    if (observed) {
        // The old group's weight is the complement of w1: 0.4 for the new group leaves 0.6 for the
        // old one.
        if (IRTmixObsEq(StInfo, nw.data(), od.data(), w1, 1.0 - w1, NewForm, OldForm, result) != 0)
            fatal_exit("\nIRT observed score equating failed!\n");
        // Row 1 under 'A', row 0 under 'O', matching the method names and the row
        // Print_IrtScaleMoments() picks.
        const int column = true_score ? 1 : 0;
        for (int i = 0; i < nx; i++) r->eraw[column][i] = result->ose[i];
    }

    // 10. Moments weighted by the caller's frequencies of X.
    setup->xfd = xfd;
    inall->xfd = xfd;
    // A null xfd is allowed and just skips these moments.
    if (xfd)
        for (int k = 0; k < nmeth; k++)
            freq_moments(inall->min, inall->max, inall->inc, r->eraw[k], xfd, r->mts[k]);

    // 11-12. Moments under the fitted distributions.
    if (observed) {
        // Has to follow IRTmixObsEq(), which receives both forms, as the moments are weighted by
        // their fitted distributions.
        fitted_moments(NewForm, inall->min, inall->max, inall->inc);
        // The old form is described on its own scale, with its top score taken from its own nRaws,
        // as the two forms may differ in length.
        fitted_moments(OldForm, StInfo->min_old,
                       index_score(OldForm->nRaws - 1, StInfo->min_old, StInfo->inc_old),
                       StInfo->inc_old);
        // Equated scores belong to the raw scores of the new form, so the new group's distribution
        // of that form weights them, for both methods.
        relfreq_moments(inall->min, inall->max, inall->inc, result->ose.data(),
                        NewForm->fd_new_group.data(), result->mts_ose);
        if (true_score)
            relfreq_moments(inall->min, inall->max, inall->inc, result->tse.data(),
                            NewForm->fd_new_group.data(), result->mts_tse);
    }

    // 13.
    inall->irt_setup = setup;
}

void FitDistFree(IRT_FITDIST* fit)
{
    // Swapping with an empty temporary gives the memory back at once, whereas clear() would keep
    // the capacity.
    std::vector<double>().swap(fit->raw);
    std::vector<double>().swap(fit->fd_new_group);
    std::vector<double>().swap(fit->fd_old_group);
    std::vector<double>().swap(fit->fd_synthetic);
    // With a count of 0, require_fit() refuses the record if it is printed after release.
    fit->nRaws = 0;
}

void EqResultFree(IRT_EQRESULT* result)
{
    std::vector<double>().swap(result->theta);
    std::vector<double>().swap(result->tse);
    std::vector<double>().swap(result->ose);
    // Goes to 0 along with the vectors, so the count does not claim entries that are gone.
    result->nRaws = 0;
}

}  // namespace scorelink

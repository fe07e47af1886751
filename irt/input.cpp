// Readers of item parameter, common-item and ability distribution files, and
// the functions that release what they filled.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "core/support.hpp"
#include "irt/irt_detail.hpp"
#include "scorelink/core.hpp"
#include "scorelink/irt.hpp"

namespace scorelink {

namespace {

// Whitespace-separated tokens of a free-format file, with the line on which
// each token starts, so that malformed input is reported by file and line.
class Tokens {
public:
    // The FILE is borrowed: the reader moves its position but does not close it. The description
    // is built once here, such as Common-item file "pairs.txt", and starts the messages of this
    // class; a null fname leaves out the quoted part.
    Tokens(std::FILE* f, const char* kind, const char* fname) : f_(f)
    {
        desc_ = kind;
        if (fname) desc_ += std::string(" \"") + fname + "\"";
    }

    const std::string& desc() const { return desc_; }
    // Line on which the latest token starts. It stays there until the next read, because the white
    // space after a token is left in the stream.
    int line() const { return line_; }

    // Reads one token and converts it whole, or ends the program through malformed(), so a caller
    // never has to test the result. The text in what is used for messages alone.
    int integer(const std::string& what)
    {
        const std::string& tok = word(what);
        int v = 0;
        if (!detail::parse_int(tok, v)) malformed(what + " (an integer)", tok);
        return v;
    }

    double real(const std::string& what)
    {
        const std::string& tok = word(what);
        double v = 0.0;
        if (!detail::parse_real(tok, v)) malformed(what + " (a number)", tok);
        return v;
    }

    // The next token; the file ending before it ends the program.
    const std::string& word(const std::string& what)
    {
        // At the end of the file line_ has already been advanced past any trailing blank lines, so
        // the message gives the place where the input stopped.
        if (!next())
            detail::fatal_format("%s ends at line %d where %s was expected", desc_.c_str(), line_,
                                 what.c_str());
        // A NUL byte would cut the token short wherever it is shown or converted.
        if (tok_.find('\0') != std::string::npos)
            detail::fatal_format("%s, line %d: %s holds a NUL byte; the file must be plain text",
                                 desc_.c_str(), line_, what.c_str());
        // The reference points at the reader's own buffer and is overwritten by the next read; a
        // caller that needs the text longer must copy it.
        return tok_;
    }

private:
    // Skips white space, then collects characters up to the next white space or the end of the
    // file. False means that no token was left; a last token without a closing newline still
    // counts.
    bool next()
    {
        tok_.clear();
        int c = std::fgetc(f_);
        while (c != EOF && is_space(c)) {
            count_line(c);
            c = std::fgetc(f_);
        }
        if (c == EOF) return false;
        while (c != EOF && !is_space(c)) {
            tok_.push_back(static_cast<char>(c));
            c = std::fgetc(f_);
        }
        // The delimiter goes back so that the next call passes it to count_line(). If it were
        // dropped, a newline right after a token would be missing from the line count, and the two
        // halves of a CR LF pair would be separated.
        if (c != EOF) std::ungetc(c, f_);
        return true;
    }

    // The six characters are listed here, so the splitting does not depend on the locale.
    static bool is_space(int c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
    }

    void count_line(int c)
    {
        if (c == '\n') {
            line_++;
        } else if (c == '\r') {
            // A CR needs one character of lookahead: a following LF belongs to the same line end
            // and is swallowed, while anything else is put back, since it may start a token or
            // another line end.
            const int n = std::fgetc(f_);
            if (n != '\n' && n != EOF) std::ungetc(n, f_);
            line_++;
        }
    }

    // Ends the program with the place, the expected value and the text found. It is called before
    // another read, so line_ still belongs to tok.
    [[noreturn]] void malformed(const std::string& what, const std::string& tok) const
    {
        // Long garbage is shown by its beginning only.
        const std::string shown = tok.size() > 40 ? tok.substr(0, 40) + "..." : tok;
        detail::fatal_format("%s, line %d: %s was expected, but \"%s\" was found", desc_.c_str(),
                             line_, what.c_str(), shown.c_str());
    }

    std::FILE* f_;
    std::string desc_;
    std::string tok_;
    int line_ = 1;
};

using detail::allocate_or_die;

// Label for messages that gives both the position in the file and the stated ID, as in "item 3 (ID
// 17)", because IDs need not follow the file order.
std::string item_name(int i, int id)
{
    return "item " + std::to_string(i) + " (ID " + std::to_string(id) + ")";
}

// Accepts each code in upper or lower case but not mixed: "GR" and "gr" match, "Gr" gives 0. The
// caller takes 0 as an unknown model, so no model constant may have that value.
int model_code(const std::string& tok)
{
    if (tok == "L3" || tok == "l3") return IRT_MODEL_L3;
    if (tok == "GR" || tok == "gr") return IRT_MODEL_GR;
    if (tok == "PC" || tok == "pc") return IRT_MODEL_PC;
    if (tok == "NR" || tok == "nr") return IRT_MODEL_NR;
    return 0;
}

// Copies the elements of one form's parameter arrays that the model uses.
void copy_model_parameters(const IRT_ITEM& from, std::vector<double>& a, std::vector<double>& b,
                           std::vector<double>& c, std::vector<double>& d)
{
    // The target vectors must already hold ncat + 1 elements, since this assigns by index and does
    // not resize. Elements the model does not use keep what the caller put there, which is zero in
    // ItemPairsRead().
    const int ncat = from.ncat;
    switch (from.model) {
        case IRT_MODEL_L3:
            a[2] = from.a[2];
            b[2] = from.b[2];
            c[2] = from.c[2];
            break;
        case IRT_MODEL_GR:
            a[2] = from.a[2];
            for (int k = 2; k <= ncat; k++) b[k] = from.b[k];
            break;
        case IRT_MODEL_PC:
            a[2] = from.a[2];
            // For PC, b[0] is the location and b[k] is already location minus d[k], so the derived
            // values are copied along with their sources and stay consistent.
            b[0] = from.b[0];
            for (int k = 1; k <= ncat; k++) {
                b[k] = from.b[k];
                d[k] = from.d[k];
            }
            break;
        default:  // NR
            for (int k = 1; k <= ncat; k++) {
                a[k] = from.a[k];
                c[k] = from.c[k];
            }
            break;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Item parameter file
// ---------------------------------------------------------------------------

std::vector<IRT_ITEM> ItemInfoRead(std::FILE* file, const char* which, IRT_FORMS* StInfo,
                                   const char* fname)
{
    // The tokens must come in the order read here: the item count, then for each item its ID,
    // model, category count, scoring values, D and the parameters of its model. Line breaks have
    // no meaning beyond separating tokens.
    Tokens in(file, "Item parameter file", fname);
    const int n = in.integer("the number of items");
    if (n < 0)
        detail::fatal_format("%s, line %d: the number of items must not be negative, found %d",
                             in.desc().c_str(), in.line(), n);

    // Arrays grow as values are read, so a count larger than the file can
    // satisfy ends with a message about the file rather than a huge allocation.
    std::vector<IRT_ITEM> items;
    // Element 0 is a filler, so that items[i] is the i-th item of the file. The returned vector
    // has n + 1 elements, even when n is 0.
    allocate_or_die("memory allocation failure 1 in ItemInfoRead()\n",
                    [&] { items.emplace_back(); });
    for (int i = 1; i <= n; i++) {
        allocate_or_die("memory allocation failure 1 in ItemInfoRead()\n",
                        [&] { items.emplace_back(); });
        // The reference is taken after the vector has grown and is used within this pass alone;
        // the next emplace_back may move the elements and invalidate it.
        IRT_ITEM& it = items.back();
        it.id = in.integer("the ID of item " + std::to_string(i));
        const std::string name = item_name(i, it.id);

        // This token lives in the reader's buffer, so it is converted, and quoted if invalid,
        // before the next value is read.
        const std::string& tok = in.word("the model of " + name);
        it.model = model_code(tok);
        if (it.model == 0) {
            const std::string shown = tok.size() > 40 ? tok.substr(0, 40) + "..." : tok;
            detail::fatal_detail("Invalid value for type of IRT model",
                                 "%s, line %d: model \"%s\" of %s", in.desc().c_str(), in.line(),
                                 shown.c_str(), name.c_str());
        }

        it.ncat = in.integer("the number of categories of " + name);
        // This must precede the parameter reads: they store into element 2 of arrays with ncat + 1
        // elements, which exists only from two categories up.
        if (it.ncat < 2)
            detail::fatal_format("%s, line %d: %s has %d categories; an item needs at least 2",
                                 in.desc().c_str(), in.line(), name.c_str(), it.ncat);
        if (it.model == IRT_MODEL_L3 && it.ncat != 2)
            detail::fatal_format(
                "%s, line %d: %s is an L3 item with %d categories; an L3 item "
                "has exactly 2",
                in.desc().c_str(), in.line(), name.c_str(), it.ncat);

        // A filler again, so that scoring[k] belongs to category k.
        allocate_or_die("memory allocation failure 2 in ItemInfoRead()\n",
                        [&] { it.scoring.push_back(0.0); });
        for (int k = 1; k <= it.ncat; k++) {
            const double s = in.real("scoring value " + std::to_string(k) + " of " + name);
            allocate_or_die("memory allocation failure 2 in ItemInfoRead()\n",
                            [&] { it.scoring.push_back(s); });
        }
        // The file has supplied ncat scoring values by now, so these lengths are in proportion to
        // what was really read. The conversion comes before the addition, which keeps the largest
        // int from overflowing.
        const std::size_t len = static_cast<std::size_t>(it.ncat) + 1;
        // The four arrays are zero-filled at full length for every model, so elements a model does
        // not use read as 0 and indexing by category works in each of them.
        allocate_or_die("memory allocation failure 3 in ItemInfoRead()\n",
                        [&] { it.a.assign(len, 0.0); });
        allocate_or_die("memory allocation failure 4 in ItemInfoRead()\n",
                        [&] { it.b.assign(len, 0.0); });
        allocate_or_die("memory allocation failure 5 in ItemInfoRead()\n",
                        [&] { it.c.assign(len, 0.0); });
        allocate_or_die("memory allocation failure 6 in ItemInfoRead()\n",
                        [&] { it.d.assign(len, 0.0); });

        it.D = in.real("the scaling constant D of " + name);
        switch (it.model) {
            case IRT_MODEL_L3:
                it.a[2] = in.real("the slope a of " + name);
                it.b[2] = in.real("the difficulty b of " + name);
                it.c[2] = in.real("the lower asymptote c of " + name);
                break;
            case IRT_MODEL_GR:
                it.a[2] = in.real("the slope a of " + name);
                // Boundaries start at category 2, because reaching the lowest category is certain.
                // With four categories the file gives b[2], b[3] and b[4], and b[1] stays 0.
                for (int k = 2; k <= it.ncat; k++)
                    it.b[k] = in.real("boundary " + std::to_string(k) + " of " + name);
                break;
            case IRT_MODEL_PC:
                it.a[2] = in.real("the slope a of " + name);
                it.b[0] = in.real("the location of " + name);
                for (int k = 1; k <= it.ncat; k++) {
                    it.d[k] = in.real("category parameter " + std::to_string(k) + " of " + name);
                    // The file gives a location and category parameters, while the response
                    // functions work from b[k]. A location of 0.5 with a category parameter of 0.2
                    // gives b[k] = 0.3.
                    it.b[k] = it.b[0] - it.d[k];
                }
                break;
            default:  // NR
                // The slopes of all categories come first and then all the intercepts; they are
                // not interleaved by category.
                for (int k = 1; k <= it.ncat; k++)
                    it.a[k] = in.real("slope " + std::to_string(k) + " of " + name);
                for (int k = 1; k <= it.ncat; k++)
                    it.c[k] = in.real("intercept " + std::to_string(k) + " of " + name);
                // The D in the file is still read, to keep the token order the same for the four
                // models, but an NR item is stored with 1.
                if (it.D != 1.0) it.D = 1.0;
                break;
        }
    }

    // The count is stored once the whole file has been accepted. ItemPairsRead() and
    // ItemInfoFree() take the length of the item list from it.
    if (detail::is_old_direction(which))
        StInfo->n_old_items = n;
    else
        StInfo->n_new_items = n;
    return items;
}

// ---------------------------------------------------------------------------
// Common-item file
// ---------------------------------------------------------------------------

std::vector<IRT_PAIR> ItemPairsRead(std::FILE* file, const IRT_ITEM* NewItems,
                                    const IRT_ITEM* OldItems, IRT_FORMS* StInfo, const char* fname)
{
    // Both item files must have been read first: the counts in StInfo bound the searches below,
    // and NewItems and OldItems are indexed from 1.
    Tokens in(file, "Common-item file", fname);
    const int n = in.integer("the number of common items");
    if (n < 0)
        detail::fatal_format(
            "%s, line %d: the number of common items must not be negative, found %d",
            in.desc().c_str(), in.line(), n);
    if (n > StInfo->n_new_items || n > StInfo->n_old_items)
        fatal_exit("number of common items must not exceed that of new or old items");

    std::vector<IRT_PAIR> pairs;
    // One allocation of the full size is reasonable here, because n has just been held to the
    // number of items on either form. Element 0 is unused.
    allocate_or_die("memory allocation failure 1 in ItemPairsRead()",
                    [&] { pairs.resize(static_cast<std::size_t>(n) + 1); });

    for (int r = 1; r <= n; r++) {
        const std::string pos = "common item " + std::to_string(r);
        const int new_id = in.integer("the new form's ID of " + pos);
        const int old_id = in.integer("the old form's ID of " + pos);
        // The line of the old ID is kept as the position reported for the whole pair.
        const int line = in.line();
        // The stated closing message, then the file, line and pair.
        auto end_at = [&](const char* stated) {
            detail::fatal_detail(stated, "%s, line %d: pair %d (new ID %d, old ID %d)",
                                 in.desc().c_str(), line, r, new_id, old_id);
        };

        // Index 0 is the new form and index 1 the old form in these arrays, so one loop can look
        // up both IDs.
        const char* which[2] = {"new", "old"};
        const IRT_ITEM* forms[2] = {NewItems, OldItems};
        const int counts[2] = {StInfo->n_new_items, StInfo->n_old_items};
        const int ids[2] = {new_id, old_id};
        int found[2] = {0, 0};
        for (int side = 0; side < 2; side++) {
            // Every item is scanned; the position of the last match is kept.
            int count = 0;
            for (int j = 1; j <= counts[side]; j++)
                if (forms[side][j].id == ids[side]) {
                    count++;
                    found[side] = j;
                }
            // A pair needs exactly one match on each form. No match leaves found at 0, which is
            // the filler element, and two matches would make the choice ambiguous, so neither may
            // reach the lookups below.
            if (count != 1) {
                std::fprintf(stderr,
                             "matching error in common item %d: %s item's ID cannot be found or "
                             "is used more than once\n",
                             r, which[side]);
                end_at("Check the input data for common items\n");
            }
        }
        const int jn = found[0], jo = found[1];

        const IRT_ITEM& nw = NewItems[jn];
        const IRT_ITEM& od = OldItems[jo];
        const char* mismatch = nullptr;
        // The tests run in order and the first difference is the one reported. D is compared
        // exactly, so 1.7 and 1.702 do not match; NR items pass this test because ItemInfoRead()
        // gave both of them 1.
        if (nw.model != od.model)
            mismatch = "matching error in IRT model between new item %d and old item %d\n";
        else if (nw.ncat != od.ncat)
            mismatch = "matching error in category number between new item %d and old item %d\n";
        else if (nw.D != od.D)
            mismatch = "matching error in scoring function between new item %d and old item %d\n";
        if (mismatch) {
            // The chosen text serves as the format, so each of the three messages must keep two
            // integer conversions, new ID first.
            std::fprintf(stderr, mismatch, new_id, old_id);
            end_at("Check the input data for new and old items\n");
        }

        // The vector is not resized after this point, so the reference stays valid. The pair gets
        // its own copies of the values and does not point into the item lists.
        IRT_PAIR& p = pairs[r];
        p.new_id = new_id;
        p.old_id = old_id;
        p.ncat = nw.ncat;
        p.model = nw.model;
        p.D = nw.D;
        const std::size_t len = static_cast<std::size_t>(nw.ncat) + 1;
        // The scoring values are those of the new form's item, filler element included.
        allocate_or_die("memory allocation failure 2 in ItemPairsRead()",
                        [&] { p.scoring.assign(nw.scoring.begin(), nw.scoring.end()); });
        // The order of this list fixes the number in the failure message: new_a is failure 3 and
        // old_d is failure 10.
        std::vector<double>* arrays[8] = {&p.new_a, &p.new_b, &p.new_c, &p.new_d,
                                          &p.old_a, &p.old_b, &p.old_c, &p.old_d};
        for (int m = 0; m < 8; m++) {
            char message[64];
            std::snprintf(message, sizeof message,
                          "memory allocation failure %d in ItemPairsRead()", m + 3);
            allocate_or_die(message, [&] { arrays[m]->assign(len, 0.0); });
        }
        // This must follow the zero fill, which gives the arrays their length and sets the
        // elements that the model leaves alone.
        copy_model_parameters(nw, p.new_a, p.new_b, p.new_c, p.new_d);
        copy_model_parameters(od, p.old_a, p.old_b, p.old_c, p.old_d);
    }

    // Stored after the last pair has been accepted; ItemPairsFree() uses it as the upper end of
    // its loop.
    StInfo->n_common = n;
    return pairs;
}

// ---------------------------------------------------------------------------
// Ability distribution file
// ---------------------------------------------------------------------------

void ThetaInfoRead(std::FILE* file, const char* which, IRT_FORMS* StInfo, const char* fname)
{
    // After the count, the file gives each ability point directly followed by its weight.
    Tokens in(file, "Ability distribution file", fname);
    const bool old = detail::is_old_direction(which);
    const int n = in.integer("the number of ability points");
    if (n < 0)
        detail::fatal_format(
            "%s, line %d: the number of ability points must not be negative, found %d",
            in.desc().c_str(), in.line(), n);

    std::vector<double> theta, weight;
    const char* theta_failure = old ? "memory allocation failure 1 in ThetaInfoRead()\n"
                                    : "memory allocation failure 3 in ThetaInfoRead()\n";
    const char* weight_failure = old ? "memory allocation failure 2 in ThetaInfoRead()\n"
                                     : "memory allocation failure 4 in ThetaInfoRead()\n";
    // Filler elements, so that point i and its weight are both found at index i, counted from 1.
    allocate_or_die(theta_failure, [&] { theta.push_back(0.0); });
    allocate_or_die(weight_failure, [&] { weight.push_back(0.0); });
    double total = 0.0;
    for (int i = 1; i <= n; i++) {
        const double t = in.real("ability point " + std::to_string(i));
        const double w = in.real("the weight of ability point " + std::to_string(i));
        if (w < 0.0)
            detail::fatal_format("%s, line %d: the weight of ability point %d is negative (%g)",
                                 in.desc().c_str(), in.line(), i, w);
        // The total is used for the two checks below; the weights are stored as read and are not
        // rescaled to sum to 1.
        total += w;
        allocate_or_die(theta_failure, [&] { theta.push_back(t); });
        allocate_or_die(weight_failure, [&] { weight.push_back(w); });
    }
    // A count of 0 passes the earlier test but ends here, because the total is still 0. Written
    // with the negation, the condition also catches a total that is not a number.
    if (!(total > 0.0))
        detail::fatal_format(
            "%s: the weights of the %d ability points sum to 0; they need a "
            "positive total",
            in.desc().c_str(), n);
    // The criteria and mixtures divide by the total: an infinite one would
    // turn every weight into 0 and every mixture into something not a number.
    if (!std::isfinite(total))
        detail::fatal_format(
            "%s: the weights of the %d ability points sum to more than the largest number; "
            "they need a finite total",
            in.desc().c_str(), n);

    // The vectors are handed over after the last check, so the form's count, points and weights
    // change together. They are moved, which replaces what StInfo held for that form.
    if (old) {
        StInfo->n_old_theta = n;
        StInfo->old_theta = std::move(theta);
        StInfo->old_weight = std::move(weight);
    } else {
        StInfo->n_new_theta = n;
        StInfo->new_theta = std::move(theta);
        StInfo->new_weight = std::move(weight);
    }
}

// ---------------------------------------------------------------------------
// Files by name
// ---------------------------------------------------------------------------

bool detail::is_null_name(const char* name)
{
    // The word NULL in capitals stands for an absent file just as a null pointer does; "null" is
    // an ordinary name.
    return !name || std::strcmp(name, "NULL") == 0;
}

// A null name takes the same path as a file that cannot be opened: the program ends with the
// caller's message. The caller therefore receives an open file, and owns it.
detail::File detail::open_input(const char* name, const char* failure)
{
    File f(name ? std::fopen(name, "r") : nullptr);
    if (!f) fatal_exit(failure);
    return f;
}

std::vector<IRT_ITEM> detail::read_items(const char* name, const char* which, const char* failure,
                                         IRT_FORMS* StInfo)
{
    // The handle must live until the parser returns, because the parser only borrows the stream.
    // The name is passed on so that messages can quote it.
    const File f = open_input(name, failure);
    return ItemInfoRead(f.get(), which, StInfo, name);
}

void detail::read_theta(const char* name, const char* which, const char* failure, IRT_FORMS* StInfo)
{
    // As in read_items(), the handle outlives the parse and the name goes along for the messages.
    const File f = open_input(name, failure);
    ThetaInfoRead(f.get(), which, StInfo, name);
}

// The format must hold a single string conversion, which receives the name. The contents follow
// only when print_files is exactly 1; other nonzero values print just the name line.
void detail::print_input_file(std::FILE* fp, const char* format, const char* name, int print_files)
{
    std::fprintf(fp, format, name);
    if (print_files == 1) append_file_to_report(name, fp);
}

// ---------------------------------------------------------------------------
// Release
// ---------------------------------------------------------------------------

void ItemInfoFree(std::vector<IRT_ITEM>* items, const char* which, const IRT_FORMS* StInfo)
{
    // The same which must be passed as when the list was read, since it selects the count that
    // bounds the loop.
    const int n = detail::is_old_direction(which) ? StInfo->n_old_items : StInfo->n_new_items;
    // The smaller bound keeps the loop inside the vector. For an empty vector it is -1, so the
    // loop is skipped and releasing a list twice does nothing more.
    const int last = std::min<int>(n, static_cast<int>(items->size()) - 1);
    for (int i = 1; i <= last; i++) {
        IRT_ITEM& it = (*items)[i];
        // Swapping with an empty temporary gives the memory back at once, whereas clear() would
        // keep the capacity.
        std::vector<double>().swap(it.scoring);
        std::vector<double>().swap(it.a);
        std::vector<double>().swap(it.b);
        std::vector<double>().swap(it.c);
        std::vector<double>().swap(it.d);
    }
    // Releases the elements themselves, with the filler at index 0. The count in StInfo stays as
    // it was, so it no longer describes the list.
    std::vector<IRT_ITEM>().swap(*items);
}

void ItemPairsFree(std::vector<IRT_PAIR>* pairs, const IRT_FORMS* StInfo)
{
    // The same bound as in ItemInfoFree(): an already emptied vector gives -1 and the loop does
    // not run.
    const int last = std::min<int>(StInfo->n_common, static_cast<int>(pairs->size()) - 1);
    for (int r = 1; r <= last; r++) {
        IRT_PAIR& p = (*pairs)[r];
        for (std::vector<double>* v : {&p.scoring, &p.new_a, &p.new_b, &p.new_c, &p.new_d, &p.old_a,
                                       &p.old_b, &p.old_c, &p.old_d})
            std::vector<double>().swap(*v);
    }
    std::vector<IRT_PAIR>().swap(*pairs);
}

// Releases both forms at once, so no direction is needed. The point counts in StInfo keep their
// values and must not be used to index the emptied vectors.
void ThetaInfoFree(IRT_FORMS* StInfo)
{
    std::vector<double>().swap(StInfo->new_theta);
    std::vector<double>().swap(StInfo->new_weight);
    std::vector<double>().swap(StInfo->old_theta);
    std::vector<double>().swap(StInfo->old_weight);
}

}  // namespace scorelink

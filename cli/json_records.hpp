// JSON writers, one per library record. Every subcommand builds its results
// file from these, so a record looks the same wherever it appears. Keys are
// the records' field names; the layout is described (and versioned) in the
// README. Numbers that are not finite are written as null.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <scorelink/scorelink.hpp>

namespace scorelink::cli {

using Json = nlohmann::ordered_json;

// Version of the layout of the results file. Later versions only add keys.
constexpr int json_schema_version = 1;

// The frame of a results file: format name, schema version, program,
// subcommand and its arguments.
Json json_document(const std::string& command, const std::vector<std::string>& arguments);

// Label k of the method labels of inall, without the blanks that align it.
std::string method_label(const INALL& inall, int k);

Json json_ustats(const USTATS& s);
Json json_bstats(const BSTATS& b);
Json json_inall(const INALL& inall);
Json json_raweq(const INALL& inall, const RAWEQ_RESULTS& r);
Json json_sseq(const INALL& inall, const SSEQ_RESULTS& s);
Json json_boot_raw(const INALL& inall, const BOOT_RAW_SE& b);
Json json_boot_ss(const INALL& inall, const BOOT_SS_SE& b);
Json json_bb_fit(const BB_FIT& f);
Json json_ull_fit(const ULL_FIT& f);
Json json_bll_fit(const BLL_FIT& f);
Json json_cubspl_fit(const CUBSPL_FIT& f);

// IRT records. Arrays of the IRT room that are 1-based are written from
// element 1. Fields an IRT equating method does not fill are left out:
// the fitted distributions and observed-score results belong to methods O
// and A, the true-score results to T and A.
Json json_irt_forms(const IRT_FORMS& f);
Json json_irt_setup(const IRT_SETUP& s);
Json json_irt_fitdist(const IRT_FITDIST& f);
Json json_irt_eqresult(const IRT_EQRESULT& r, char method);

}  // namespace scorelink::cli

// The package's start (the throwing ending handler, before any library call
// can be made) and the helpers every binding shares.
#include <cstdlib>
#include <cstring>

#include "bindings.h"

namespace scorelink::r {

void append(Rcpp::List& a, const Rcpp::List& more)
{
    const Rcpp::CharacterVector names = more.names();
    for (int i = 0; i < more.size(); i++) a.push_back(more[i], Rcpp::as<std::string>(names[i]));
}

std::string id_str(char c) { return std::string(1, c); }

char var_id(const std::string& id, const char* what)
{
    if (id.size() != 1) Rcpp::stop("%s must be one character, not \"%s\"", what, id);
    return id[0];
}

std::string capture(const std::function<void(std::FILE*)>& write)
{
    bindings::MemoryStream mem;
    Library guard;
    if (!mem.get()) Rcpp::stop("no memory stream for the report");
    write(mem.get());
    return mem.bytes();
}

}  // namespace scorelink::r

// When the package's library is loaded: from then on no library ending can
// end the R session.
// [[Rcpp::init]]
void scorelink_init(DllInfo* dll) {
    (void)dll; scorelink::set_ending_handler(scorelink::throw_ending); }

// A calling program built against the installed library.
#include <cstdio>

#include <scorelink/scorelink.hpp>

int main()
{
    const int fd[] = {1, 2, 1};
    double mts[4];
    const int n = scorelink::freq_moments(0, 2, 1, nullptr, fd, mts);
    std::printf("n = %d, mean = %.2f\n", n, mts[0]);
    return n == 4 && mts[0] == 1.0 ? 0 : 1;
}

/* Exhaustive checks of two identities the bootstrap's generator relies on
 * (about half a minute; not run by CI):
 *  - the shuffle index (y + 2 (y >> 26) + 2) >> 26 equals y / 67108862 for
 *    every y in 1 .. 2147483562;
 *  - Schrage's steps of both generators equal a s mod m in 64 bits for every
 *    state s in 1 .. m - 1, so several steps can be taken as s a^k mod m.
 * Rerun: cc -O2 tests/boot/check_generator.c -o /tmp/check_generator && /tmp/check_generator
 */
#include <stdint.h>
#include <stdio.h>

static int step_first(int s)
{
    s = 40014 * (s % 53668) - 12211 * (s / 53668);
    return s < 0 ? s + 2147483563 : s;
}

static int step_second(int s)
{
    s = 40692 * (s % 52774) - 3791 * (s / 52774);
    return s < 0 ? s + 2147483399 : s;
}

int main(void)
{
    long bad = 0;
    for (int64_t y = 1; y <= 2147483562; y++) {
        const uint32_t u = (uint32_t)y;
        if ((u + 2u * (u >> 26) + 2u) >> 26 != (uint32_t)(y / 67108862)) bad++;
    }
    for (int64_t s = 1; s < 2147483563; s++)
        if ((int)((uint64_t)s * 40014u % 2147483563u) != step_first((int)s)) bad++;
    for (int64_t s = 1; s < 2147483399; s++)
        if ((int)((uint64_t)s * 40692u % 2147483399u) != step_second((int)s)) bad++;
    printf("%ld mismatches\n", bad);
    return bad != 0;
}

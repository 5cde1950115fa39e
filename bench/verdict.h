#ifndef BENCH_VERDICT_H
#define BENCH_VERDICT_H

// A figure against its target, as every benchmark with a target prints it:
// "target >= 1000x: met", or "MISSED" when this run fell short. A miss is
// printed, never returned: the machines are noisy, and a figure is no test.
#include <cstdio>
#include <string>

inline std::string verdict(const char *relation, double target, const char *unit, bool met)
{
    char text[80];
    std::snprintf(text, sizeof text, "target %s %g%s: %s", relation, target, unit, met ? "met" : "MISSED");
    return text;
}

inline std::string atLeast(double figure, double target, const char *unit)
{
    return verdict(">=", target, unit, figure >= target);
}

inline std::string atMost(double figure, double target, const char *unit)
{
    return verdict("<=", target, unit, figure <= target);
}

inline std::string under(double figure, double target, const char *unit)
{
    return verdict("<", target, unit, figure < target);
}

#endif // BENCH_VERDICT_H

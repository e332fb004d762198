/*
 * Parses a scan parameter string and replays its motion steps to put the image positions in
 * capture order. Each capture stop expands into one or three tilt levels, and repeats are dropped,
 * so each position appears once, at its first occurrence. A second pass then sets which cameras
 * fire at each position.
 */
#include "capture_plan.h"

#include <algorithm>
#include <set>

namespace
{

// Replays the motion program and returns the capture stops (v, h) in order.
std::vector<ImagePosition> CaptureStops(const SweepPlan &tPlan)
{
    std::vector<ImagePosition> vStops;
    long long H = 0, V = 0;
    for (const SweepStep &s : tPlan.vMotion) {
        if (s.nKind == SWEEP_STEP_H) {
            H += s.a;
        } else if (s.nKind == SWEEP_STEP_V) {
            V = s.bAbsolute ? s.a : V + s.a;
        } else {
            H += s.a;
            V += s.b + (s.nKind == SWEEP_STEP_HVV ? s.c : 0);
        }
        // Wraps the heading into (-360, 360) and keeps its sign, since integer division truncates
        // toward zero: 400 becomes 40, and -450 becomes -90.
        long long h = (H > -360 && H < 360) ? H : H - 360 * (H / 360);
        if (s.bCapture)
            vStops.emplace_back(static_cast<int32_t>(V), static_cast<int32_t>(h));
    }
    return vStops;
}

} // namespace

CapturePlan MakeCapturePlan(const std::string &strParam)
{
    CapturePlan tPlan;
    tPlan.tSweep = ParseSweepParam(strParam, nullptr);
    const SweepPlan &s = tPlan.tSweep;
    std::set<ImagePosition> setSeen, setStops;
    bool bColorAtStopsOnly = s.bThreeLevel && s.bAmba;
    for (const ImagePosition &stop : CaptureStops(s)) {
        setStops.insert(stop);
        std::vector<int> vLevels = {stop.first};
        if (s.bThreeLevel)
            vLevels = {stop.first - 40, stop.first, stop.first + 40};
        for (int v : vLevels) {
            if (!setSeen.insert({v, stop.second}).second)
                continue;
            tPlan.vPositions.push_back({stop.second, v, true, false});
        }
    }
    for (CapturePosition &p : tPlan.vPositions) {
        bool bStop = setStops.count({p.v, p.h}) > 0;
        // With three levels and the amba flag, colour fires only at the stop levels themselves,
        // not at the levels 40 degrees above or below them. The second camera fires only at stops.
        p.bColor = !bColorAtStopsOnly || bStop;
        p.bColor2 = s.bSecondCamera && bStop;
    }
    return tPlan;
}

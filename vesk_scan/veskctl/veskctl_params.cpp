// veskctl params: what the console reads from a scan parameter string.
#include "project/json_file.h"
#include "project/sweep_plan.h"
#include "veskctl/veskctl_command.h"

#include <cstdio>
#include <json/value.h>

namespace
{

Json::Value SweepPlanToJson(const SweepPlan &t)
{
    Json::Value js(Json::objectValue);
    js["device_type"] = t.szDeviceType;
    js["three_level"] = t.bThreeLevel;
    js["second_camera"] = t.bSecondCamera;
    js["amba"] = t.bAmba;
    js["single_exposure"] = t.bSingleExposure;
    js["y_flag"] = t.bYFlag;
    js["h_sweeps"] = t.nCountOfHSweep;
    js["positions"] = t.nCountOfPosition;
    js["color_images"] = t.nCountOfColorImage;
    js["second_camera_images"] = t.nCountOfSecondCameraImage;
    js["dynamic_depth_frames"] = t.nCountOfDynamicDepthFrame;
    js["images"] = t.nCountOfImage;
    js["position_set"] = Json::Value(Json::arrayValue);
    for (const auto &[v, h] : t.setPositions) {
        Json::Value jsPair(Json::arrayValue);
        jsPair.append(v);
        jsPair.append(h);
        js["position_set"].append(jsPair);
    }
    return js;
}

int RunParams(const std::vector<std::string> &vArgs)
{
    if (vArgs.size() != 1) {
        fprintf(stderr, "usage: veskctl params '<scan parameter string>'\n");
        return 2;
    }
    // The parser's own "KEY : " lines go to standard error so that standard
    // output stays one JSON object.
    SweepPlan tPlan = ParseSweepParam(vArgs[0], stderr);
    fputs(CompactJsonText(SweepPlanToJson(tPlan)).c_str(), stdout);
    return 0;
}

} // namespace

VESKCTL_COMMAND("params", "params '<scan parameter string>'", RunParams);

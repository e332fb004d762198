/*
 * Turns the vesk-devsim command line into a DevsimOptions. The two flag options set booleans, and
 * every option that takes a value is looked up in one table of readers that validate the text and
 * store it in its field, with --fault values passed on to ParseFault. A value comes either after
 * '=' or as the next argument. After the loop, a missing root is an error unless calibration files
 * are to be written, and an empty device parameter string gets DefaultDevParam.
 */
#include "devsim_options.h"

#include "virtual_scene.h"

#include <cstdlib>
#include <functional>
#include <map>

namespace
{

// Accepts 0 to 65535; 0 lets the service take any free port. The empty check is needed because
// strtol leaves pEnd on the terminator of an empty string, while trailing text such as "80x"
// leaves pEnd on 'x' and fails.
bool ReadPort(const std::string &strText, int &nOut)
{
    char *pEnd = nullptr;
    long n = strtol(strText.c_str(), &pEnd, 10);
    if (strText.empty() || *pEnd != '\0' || n < 0 || n > 65535)
        return false;
    nOut = static_cast<int>(n);
    return true;
}

bool ReadSize(const std::string &strText, int &nWidth, int &nHeight)
{
    int w = 0, h = 0;
    char cTail = 0;
    // The trailing %c catches text after the height: "640x480" fills two fields and passes, while
    // "640x480p" fills three and fails. Each side must lie in 8..8192.
    if (sscanf(strText.c_str(), "%dx%d%c", &w, &h, &cTail) != 2 || w < 8 || h < 8 || w > 8192 || h > 8192)
        return false;
    nWidth = w;
    nHeight = h;
    return true;
}

bool ReadSeconds(const std::string &strText, double &dOut)
{
    char *pEnd = nullptr;
    double d = strtod(strText.c_str(), &pEnd);
    // Accepts 0 to 86400 seconds; "1.5" passes, "1.5s" fails on its tail, and an empty string
    // fails explicitly since strtod leaves pEnd at its terminator.
    if (strText.empty() || *pEnd != '\0' || d < 0 || d > 86400)
        return false;
    dOut = d;
    return true;
}

bool ReadCount(const std::string &strText, int &nOut)
{
    char *pEnd = nullptr;
    long n = strtol(strText.c_str(), &pEnd, 10);
    // Frame counts run from 1 to 1000; 0 is rejected.
    if (strText.empty() || *pEnd != '\0' || n < 1 || n > 1000)
        return false;
    nOut = static_cast<int>(n);
    return true;
}

bool ReadFraction(const std::string &strText, double dMax, double &dOut)
{
    char *pEnd = nullptr;
    double d = strtod(strText.c_str(), &pEnd);
    // Written as !(d >= 0) so that a NaN, which strtod reads from "nan", fails along with
    // negatives; the accepted range is 0..dMax.
    if (strText.empty() || *pEnd != '\0' || !(d >= 0) || d > dMax)
        return false;
    dOut = d;
    return true;
}

bool ReadWhole(const std::string &strText, long long nMax, long long &nOut)
{
    char *pEnd = nullptr;
    long long n = strtoll(strText.c_str(), &pEnd, 10);
    // Accepts 0 through nMax, so --clutter takes 0..50.
    if (strText.empty() || *pEnd != '\0' || n < 0 || n > nMax)
        return false;
    nOut = n;
    return true;
}

bool ReadEffect(const std::string &strName, const std::string &s, DepthEffects &e)
{
    long long n = 0;
    CVirtualScene::Mirror m{};
    if (strName == "--depth-noise")
        return ReadFraction(s, 1.0, e.dNoise);
    if (strName == "--depth-outliers")
        return ReadFraction(s, 1.0, e.dOutliers);
    if (strName == "--clutter")
        return ReadWhole(s, 50, n) && (e.nClutter = static_cast<int>(n), true);
    if (strName == "--seed")
        return ReadWhole(s, INT64_MAX, n) && (e.nSeed = static_cast<uint64_t>(n), true);
    // Only --mirror reaches this line, because ValueOptions routes just five names here; m is only
    // a scratch target, and the text is kept as given once MirrorByName accepts it.
    return CVirtualScene::MirrorByName(s, m) && (e.strMirror = s, true);
}

using ValueReader = std::function<bool(const std::string &, DevsimOptions &, std::string &)>;

// Builds a reader that stores the raw text in the DevsimOptions member pField points to; it never
// fails, so even an empty value is accepted.
ValueReader Text(std::string DevsimOptions::*pField)
{
    return [pField](const std::string &s, DevsimOptions &o, std::string &) {
        o.*pField = s;
        return true;
    };
}

const std::map<std::string, ValueReader> &ValueOptions()
{
    // Built once, on first use; a function-local static is initialised thread-safely and lives for
    // the whole program.
    static const std::map<std::string, ValueReader> s_map = [] {
        std::map<std::string, ValueReader> m = {
            {"--root", Text(&DevsimOptions::strRoot)},
            {"--addr", Text(&DevsimOptions::strAddr)},
            {"--scan-port",
             [](const std::string &s, DevsimOptions &o, std::string &) { return ReadPort(s, o.nScanPort); }},
            {"--system-port",
             [](const std::string &s, DevsimOptions &o, std::string &) { return ReadPort(s, o.nSystemPort); }},
            {"--sftp-port",
             [](const std::string &s, DevsimOptions &o, std::string &) { return ReadPort(s, o.nSftpPort); }},
            {"--scan-seconds",
             [](const std::string &s, DevsimOptions &o, std::string &) { return ReadSeconds(s, o.dScanSeconds); }},
            {"--reboot-seconds",
             [](const std::string &s, DevsimOptions &o, std::string &) { return ReadSeconds(s, o.dRebootSeconds); }},
            {"--image-size", [](const std::string &s, DevsimOptions &o,
                                std::string &) { return ReadSize(s, o.nColorWidth, o.nColorHeight); }},
            {"--depth-size", [](const std::string &s, DevsimOptions &o,
                                std::string &) { return ReadSize(s, o.nDepthWidth, o.nDepthHeight); }},
            {"--dev-param", Text(&DevsimOptions::strDevParam)},
            {"--capture-version", Text(&DevsimOptions::strCaptureVersion)},
            {"--devclass", Text(&DevsimOptions::strDevClass)},
            {"--devsn", Text(&DevsimOptions::strDevSn)},
            {"--app-ver", Text(&DevsimOptions::strAppVer)},
            {"--app-md5", Text(&DevsimOptions::strAppMd5)},
            {"--devmac", Text(&DevsimOptions::strDevMac)},
            {"--upgrade-version", Text(&DevsimOptions::strUpgradeVersion)},
            {"--path", Text(&DevsimOptions::strPath)},
            {"--ports-file", Text(&DevsimOptions::strPortsFile)},
            {"--ground-truth", Text(&DevsimOptions::strGroundTruth)},
            {"--write-calibration", Text(&DevsimOptions::strWriteCalibration)},
            {"--max-dynamic-frames",
             [](const std::string &s, DevsimOptions &o, std::string &) { return ReadCount(s, o.nMaxDynamicFrames); }},
            {"--fault",
             [](const std::string &s, DevsimOptions &o, std::string &e) { return ParseFault(s, o.tFaults, e); }},
        };
        // Each effect reader captures its own option name so the shared ReadEffect can tell the
        // five apart; emplace would keep an existing entry, and none of these names is already in
        // the list above.
        for (const char *pszName : {"--depth-noise", "--depth-outliers", "--clutter", "--mirror", "--seed"}) {
            std::string strName = pszName;
            m.emplace(strName, [strName](const std::string &s, DevsimOptions &o, std::string &) {
                return ReadEffect(strName, s, o.tEffects);
            });
        }
        return m;
    }();
    return s_map;
}

} // namespace

const char *DefaultDevParam()
{
    return "-chauto,none -Cxtion3:$2,$0,$1 -DXCOM2 -M1 -d1,1 -A -f30,1280,1024 -fd30,320,240 -e80,20,180 -P1 -r "
           "-mhc0,hc90x3";
}

int ParseDevsimOptions(int argc, char **argv, DevsimOptions &tOptions, std::string &strError)
{
    for (int i = 1; i < argc; ++i) {
        std::string strArg = argv[i];
        // Help and the two flags are compared before any '=' split, so "--color3=1" ends up
        // reported as an unknown option.
        if (strArg == "--help" || strArg == "-h") {
            fputs(DevsimHelpText().c_str(), stdout);
            return 1;
        }
        if (strArg == "--color3") {
            tOptions.bColor3 = true;
            continue;
        }
        if (strArg == "--sftp-nodelay") {
            tOptions.bSftpNoDelay = true;
            continue;
        }
        std::string strValue;
        // "--scan-port=5000" splits at the first '=' into name and value; "--scan-port 5000" takes
        // the next argument instead. A value option given last with no value gets an empty string,
        // which the numeric readers reject and Text readers store.
        size_t nEq = strArg.find('=');
        if (nEq != std::string::npos) {
            strValue = strArg.substr(nEq + 1);
            strArg = strArg.substr(0, nEq);
        } else if (ValueOptions().count(strArg) && i + 1 < argc) {
            strValue = argv[++i];
        }
        auto it = ValueOptions().find(strArg);
        if (it == ValueOptions().end()) {
            strError = "unknown option " + strArg;
            return -1;
        }
        // Readers such as the one for --fault set their own reason; the generic message is used
        // only when strError is still empty.
        if (!it->second(strValue, tOptions, strError)) {
            if (strError.empty())
                strError = "bad value \"" + strValue + "\" for " + strArg;
            return -1;
        }
    }
    // Writing calibration files needs no root, so either option satisfies this check.
    if (tOptions.strRoot.empty() && tOptions.strWriteCalibration.empty()) {
        strError = "--root DIR is required";
        return -1;
    }
    // This also replaces an explicit empty --dev-param= with the default.
    if (tOptions.strDevParam.empty())
        tOptions.strDevParam = DefaultDevParam();
    return 0;
}

std::string DevsimHelpText()
{
    std::string strHelp =
        "Usage: vesk-devsim --root DIR [options]\n"
        "A stand-in for the networked 3D scanner: JSON command services over HTTP, an SFTP\n"
        "service with the device's account, scans that render real images over time, and\n"
        "injectable faults. Ends cleanly on SIGTERM or SIGINT.\n"
        "\n"
        "  --root DIR                the simulator's folder; DIR/home is the SFTP root (\"/project/\",\n"
        "                            \"/upgrade/\"), DIR/ssh_host_ed25519_key the host key (made once)\n"
        "  --addr ADDR               address the services listen on (default 192.168.0.118)\n"
        "  --scan-port N             scan command service (default 4999)\n"
        "  --system-port N           system command service (default 7979)\n"
        "  --sftp-port N             SFTP service, account \"vesk\" / \"7kvarn\" (default 22)\n"
        "                            (a port of 0 takes any free port; the ports taken are printed\n"
        "                            as \"ports scan=N system=N sftp=N\" on standard output)\n"
        "  --ports-file FILE         also write that line to FILE once every port listens\n"
        "  --scan-seconds S          duration of one scan, spread over its positions (default 20)\n"
        "  --image-size WxH          colour image size (default 1280x1024)\n"
        "  --depth-size WxH          depth image size (default 320x240)\n"
        "  --reboot-seconds S        services are away this long after \"reboot\" (default 20)\n"
        "  --dev-param TEXT          the device's own scan parameter string (\"API_queryparam\");\n"
        "                            default: " +
        std::string(DefaultDevParam()) +
        "\n"
        "  --capture-version TEXT    \"API_get_version\" text (default \"VeskCapture 1.4.2\")\n"
        "  --devclass TEXT           \"API_get_devsn\" devclass (default vesk_pro)\n"
        "  --devsn TEXT              serial number (default VS2024000118)\n"
        "  --app-ver TEXT            firmware version (default 1.4.2)\n"
        "  --app-md5 TEXT            firmware MD5 text (default 9c1b7e0d5a3f2e64)\n"
        "  --devmac TEXT             MAC address reported by \"API_start\" (default 00:1c:42:5e:01:18)\n"
        "  --upgrade-version TEXT    firmware version after an accepted \"API_upgrade\" and a reboot\n"
        "                            (default 1.5.0); \"API_upgrade\" \"NAME,MD5\" wants the package's\n"
        "                            32-character MD5. The installed version is kept in\n"
        "                            DIR/firmware_version and outlives a restart (it wins over --app-ver)\n"
        "  --path \"x,y[,yaw];...\"    node positions in the virtual scene (metres, degrees); node N\n"
        "                            stands at entry N (counted from 1, wrapping around)\n"
        "  --ground-truth FILE       write the pose of every scanned node to FILE\n"
        "  --max-dynamic-frames N    frames kept per dynamic depth archive (default 32)\n"
        "  --color3                  also write third-stream \"color3\" images (\"_color.png\")\n"
        "  --sftp-nodelay            send SFTP replies at once (TCP_NODELAY); without it, a reply\n"
        "                            that follows an unacknowledged small one waits for the\n"
        "                            client's delayed ACK (tens of ms per file)\n"
        "  --depth-noise S           depth noise: Gaussian, S metres (standard deviation) at 2 m,\n"
        "                            growing with the square of the range (default 0: none)\n"
        "  --depth-outliers F        share F of depth pixels that are stray far or near returns\n"
        "                            or holes (default 0)\n"
        "  --clutter N               N furniture boxes of random size on the floor (default 0)\n"
        "  --mirror ROOM-SIDE        that room's wall face is a mirror (living, kitchen, bedroom,\n"
        "                            hall; north, south, east, west), e.g. living-east\n"
        "  --seed N                  seed of the noise, outliers and furniture (default 1)\n"
        "  --write-calibration DIR   write the camera calibration files into DIR and exit\n"
        "  --fault SPEC              inject a fault; repeatable:\n";
    // The fault lines are appended from FaultHelpText, between the option list and the closing
    // lines.
    strHelp += FaultHelpText();
    strHelp += "  --help                    this text\n"
               "Options also take the form --option=value.\n";
    return strHelp;
}

std::vector<std::string> DevsimOptionNames()
{
    // Lists the three flags first, then every value option in the map's sorted key order,
    // including the five depth-effect names.
    std::vector<std::string> vNames = {"--help", "--color3", "--sftp-nodelay"};
    for (const auto &[strName, fnRead] : ValueOptions())
        vNames.push_back(strName);
    return vNames;
}

// The catalogue's rules: version weights, byte-wise key order, operator
// classes, test items, newer descriptions only, and the firmware versions a
// device may run.
#include "temp_dir.h"
#include "upgrade/version_catalogue.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

// One comparison case: two version strings and the expected sign of comparing the first against
// the second.
struct VersionCase {
    const char *a;
    const char *b;
    int nExpected;
};

TEST(CompareVersions, WeighsPiecesByTheirPlace)
{
    // By these expectations a piece weighs more the more pieces follow it: "2.9.10" is 2*1000 +
    // 9*100 + 10*10 = 3000, the same as 3*1000 for "3.0.0", while "2.10.0" is 3000 against 2930
    // for "2.9.3".
    const VersionCase cases[] = {
        {"2.9.10", "3.0.0", 0}, // both weigh 3000
        {"2.9.2", "2.9.2", 0},  {"2.9.2", "2.9.3", -1},
        {"2.10.0", "2.9.3", 1}, {"3", "2.9", -1},      // 30 against 290: fewer pieces weigh less
        {"", "0", 0},           {"1.a.2", "1.0.2", 0}, // atoi of "a" is 0
        {"2..1", "2.0.1", 0},   {"99999999999.1", "1.1", 1},
    };
    for (const VersionCase &c : cases) {
        EXPECT_EQ(CompareVersions(c.a, c.b), c.nExpected) << c.a << " vs " << c.b;
        // Swapping the arguments must negate the result, so each case checks both orders.
        EXPECT_EQ(CompareVersions(c.b, c.a), -c.nExpected) << c.b << " vs " << c.a;
    }
}

// Each test points VESK_REGISTRY_FILE at an empty file in its own temporary directory, so no host
// settings reach the catalogue; tests rewrite the file to supply settings.
class CatalogueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strRegistry = m_tDir.Sub("registry.conf");
        WriteTextFile(m_strRegistry, "");
        setenv("VESK_REGISTRY_FILE", m_strRegistry.c_str(), 1);
    }
    void TearDown() override { unsetenv("VESK_REGISTRY_FILE"); }

    // A description file with the given stamp and members.
    std::string Desp(const std::string &strName, const std::string &strVer, const std::string &strMembers)
    {
        std::string strPath = m_tDir.Sub(strName);
        // Builds {"ver":stamp, members...}; the comma is added only when members exist, so an
        // empty members string gives just {"ver":"stamp"}.
        WriteTextFile(strPath, "{\"ver\":\"" + strVer + "\"" + (strMembers.empty() ? "" : ",") + strMembers + "}");
        return strPath;
    }
    static std::string Item(const std::string &strUver, const std::string &strDevVer, const std::string &strExtra = "")
    {
        // The item's "ver" is "v" plus its uver, which the tests read back; strExtra is pasted
        // inside the object and must start with a comma.
        return "{\"uver\":\"" + strUver + "\",\"dev_ver\":\"" + strDevVer + "\",\"ver\":\"v" + strUver + "\"" +
               strExtra + "}";
    }
    static std::vector<std::string> Uvers(const VersionCatalogue &catalogue)
    {
        std::vector<PackageItem> vItems;
        // The items arrive in NewestItems order, which is what the tests compare.
        catalogue.NewestItems(vItems);
        std::vector<std::string> vUvers;
        for (const PackageItem &t : vItems)
            vUvers.push_back(t.strUver);
        return vUvers;
    }

    TempDir m_tDir;
    std::string m_strRegistry;
};

TEST_F(CatalogueTest, NewestThreeInByteWiseOrderHighestFirst)
{
    VersionCatalogue catalogue;
    catalogue.Configure("2.9.0", "opr", false);
    std::vector<PackageItem> vItems;
    // Before any description is loaded there is nothing to return, and NewestItems reports false.
    EXPECT_FALSE(catalogue.NewestItems(vItems));
    ASSERT_TRUE(catalogue.LoadDescription(Desp("d.js", "20240101120000",
                                               "\"opr_pkgs\":[" + Item("2.10.0", "a") + "," + Item("2.9.3", "b") + "," +
                                                   Item("2.9.10", "c") + "," + Item("1.0", "d") + "]")));
    // "2.9.3" > "2.9.10" > "2.10.0" > "1.0" byte by byte; only three are shown.
    EXPECT_EQ(Uvers(catalogue), (std::vector<std::string>{"2.9.3", "2.9.10", "2.10.0"}));
    // All four items are kept in the catalogue although only three are offered.
    EXPECT_EQ(catalogue.ItemCount(), 4u);
    PackageItem tItem;
    ASSERT_TRUE(catalogue.FindItem("1.0", tItem));
    EXPECT_EQ(tItem.strDevVer, "d");
    EXPECT_EQ(tItem.strVer, "v1.0");
    EXPECT_TRUE(tItem.strUrl.empty()); // a missing member reads as empty
    // An unknown uver is not found.
    EXPECT_FALSE(catalogue.FindItem("9.9", tItem));
}

TEST_F(CatalogueTest, OnlyALaterStampReplacesTheItems)
{
    VersionCatalogue catalogue;
    // An empty current version makes every item count.
    catalogue.Configure("", "opr", false);
    ASSERT_TRUE(catalogue.LoadDescription(Desp("a.js", "20240301000000", "\"opr_pkgs\":[" + Item("1.0", "x") + "]")));
    // Stamps equal to, lower than or empty against the loaded one are refused; only a strictly
    // later stamp replaces the items.
    struct {
        const char *pszVer;
        bool bReplaces;
    } cases[] = {
        {"20240301000000", false}, // the same stamp changes nothing
        {"20240229235959", false},
        {"", false},
        {"20240301000001", true},
    };
    for (const auto &c : cases) {
        const bool bLoaded =
            catalogue.LoadDescription(Desp("b.js", c.pszVer, "\"opr_pkgs\":[" + Item("2.0", "y") + "]"));
        EXPECT_EQ(bLoaded, c.bReplaces) << c.pszVer;
        // The catalogue keeps the 1.0 item until the later stamp arrives, then holds only 2.0.
        EXPECT_EQ(Uvers(catalogue), std::vector<std::string>{c.bReplaces ? "2.0" : "1.0"}) << c.pszVer;
    }
    // The stamp kept is the last accepted one.
    EXPECT_EQ(catalogue.GetDescriptionStamp(), "20240301000001");
    // Unreadable files change nothing.
    WriteTextFile(m_tDir.Sub("bad.js"), "{\"ver\":\"20990101000000\",");
    EXPECT_FALSE(catalogue.LoadDescription(m_tDir.Sub("bad.js")));
    EXPECT_FALSE(catalogue.LoadDescription(m_tDir.Sub("missing.js")));
    EXPECT_EQ(Uvers(catalogue), std::vector<std::string>{"2.0"});
}

TEST_F(CatalogueTest, MembersCountForTheClassesTheirNameCarries)
{
    // A member counts when its name is pieces joined by "_" and ending "_pkgs" and one piece is a
    // configured class: "demo_opr_pkgs" serves "demo" and "opr" but not "lab", and "oprx" is not
    // "opr".
    struct {
        const char *pszClasses;
        const char *pszMember;
        bool bUsed;
    } cases[] = {
        {"opr", "opr_pkgs", true},       {"demo", "demo_opr_pkgs", true}, {"opr", "demo_opr_pkgs", true},
        {"lab", "demo_opr_pkgs", false}, {"opr,lab", "lab_pkgs", true},   {"opr", "oprx_pkgs", false},
        {"", "opr_pkgs", false},         {"opr", "opr_list", false}, // not a package member
    };
    for (const auto &c : cases) {
        VersionCatalogue catalogue;
        catalogue.Configure("", c.pszClasses, false);
        // The load result is ignored; only ItemCount shows whether the member was used.
        catalogue.LoadDescription(
            Desp("c.js", "20240101000000", "\"" + std::string(c.pszMember) + "\":[" + Item("1.0", "x") + "]"));
        EXPECT_EQ(catalogue.ItemCount(), c.bUsed ? 1u : 0u) << c.pszClasses << " / " << c.pszMember;
    }
}

TEST_F(CatalogueTest, DeviceClassAcceptedByAnyPiece)
{
    VersionCatalogue catalogue;
    // The device class is split on "_" and passes when any piece is in the configured list;
    // "prodemo" is one piece, and "" or "_" has no matching piece.
    catalogue.Configure("", "pro,demo", false);
    const struct {
        const char *pszClass;
        bool bAccepted;
    } cases[] = {
        {"pro", true},        {"demo", true},     {"a_pro", true}, {"vesk_demo_x", true},
        {"vesk_test", false}, {"prodemo", false}, {"", false},     {"_", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(catalogue.ClassAccepted(c.pszClass), c.bAccepted) << c.pszClass;
}

TEST_F(CatalogueTest, ValidationItemsOnlyInDebugMode)
{
    // "validation":"yes" marks a test item; "no" makes it an ordinary item.
    const std::string strMembers = "\"opr_pkgs\":[" + Item("1.0", "a") + "," +
                                   Item("2.0", "b", ",\"validation\":\"yes\"") + "," +
                                   Item("3.0", "c", ",\"validation\":\"no\"") + "]";
    for (bool bDebug : {false, true}) {
        VersionCatalogue catalogue;
        catalogue.Configure("", "opr", bDebug);
        ASSERT_TRUE(catalogue.LoadDescription(Desp("v.js", "20240101000000", strMembers)));
        EXPECT_EQ(Uvers(catalogue),
                  bDebug ? (std::vector<std::string>{"3.0", "2.0", "1.0"}) : (std::vector<std::string>{"3.0", "1.0"}));
    }
    // Debug mode comes from "opr_ver_debug" (only "enabled") or the extended-features flag.
    for (const char *pszValue : {"enabled", "yes"}) {
        // The same registry file also supplies unite_ver and opr_class, read in by
        // ConfigureFromRegistry.
        WriteTextFile(m_strRegistry, std::string("opr_ver_debug=") + pszValue + "\nunite_ver=2.9.1\nopr_class=a,b\n");
        VersionCatalogue catalogue;
        catalogue.ConfigureFromRegistry();
        EXPECT_EQ(catalogue.IsDebug(), std::string(pszValue) == "enabled") << pszValue;
        EXPECT_EQ(catalogue.GetUniteVersion(), "2.9.1");
        // "a,b" in the registry is split into two classes, so "b" alone is accepted.
        EXPECT_TRUE(catalogue.ClassAccepted("b"));
    }
}

TEST_F(CatalogueTest, FirstItemOfAUverIsKept)
{
    VersionCatalogue catalogue;
    catalogue.Configure("", "a,b", false);
    // Members are read in name order: "a_pkgs" before "b_pkgs".
    ASSERT_TRUE(catalogue.LoadDescription(Desp("f.js", "20240101000000",
                                               "\"b_pkgs\":[" + Item("1.0", "from-b") + "],\"a_pkgs\":[" +
                                                   Item("1.0", "from-a") + "," + Item("1.0", "again") + "]")));
    PackageItem tItem;
    ASSERT_TRUE(catalogue.FindItem("1.0", tItem));
    // The first item met for a uver wins, so later ones with the same uver are dropped.
    EXPECT_EQ(tItem.strDevVer, "from-a");
}

TEST_F(CatalogueTest, DeviceVersionAcceptedByAnyItemOrTheDefaultPair)
{
    VersionCatalogue catalogue;
    catalogue.Configure("2.0", "opr", false);
    ASSERT_TRUE(catalogue.LoadDescription(
        Desp("d.js", "20240101000000", "\"opr_pkgs\":[" + Item("1.0", "1.4.2") + "," + Item("2.0", "1.5.0") + "]")));
    // With no default pair a firmware passes only when some item lists it; a default pair must
    // have exactly two pieces, and by these cases its first must equal the operator version passed
    // in and its second the firmware.
    const struct {
        const char *pszDefault;
        const char *pszFirmware;
        bool bAccepted;
    } cases[] = {
        {nullptr, "1.4.2", true}, // listed by an item that is not the current one
        {nullptr, "1.5.0", true},        {nullptr, "1.3.0", false},         {nullptr, "", false},
        {"2.9.2,1.3.0", "1.3.0", true},  {"2.9.2,1.3.0,x", "1.3.0", false}, // exactly two pieces
        {"2.9.1,1.3.0", "1.3.0", false}, {"2.9.2,1.3.0", "1.3.1", false},
    };
    for (const auto &c : cases) {
        // The registry is rewritten for each case; an empty file means no default pair.
        WriteTextFile(m_strRegistry, c.pszDefault ? std::string("default_dev_ver=") + c.pszDefault + "\n" : "");
        EXPECT_EQ(catalogue.DeviceVersionAccepted(OPERATOR_VERSION, c.pszFirmware), c.bAccepted)
            << (c.pszDefault ? c.pszDefault : "-") << " / " << c.pszFirmware;
    }
    // With no item at all only the default pair lets a device pass.
    VersionCatalogue empty;
    WriteTextFile(m_strRegistry, "default_dev_ver=2.9.2,0.9\n");
    EXPECT_TRUE(empty.DeviceVersionAccepted(OPERATOR_VERSION, "0.9"));
    EXPECT_FALSE(empty.DeviceVersionAccepted(OPERATOR_VERSION, "1.0"));
}

} // namespace

namespace
{

// Start-up: the start directory's description, then the work directory's when newer.
TEST_F(CatalogueTest, StartupLoadsStartThenNewerWorkDescription)
{
    // LoadStartupDescriptions fills the global catalogue from GetCatalogue, taking its version and
    // class from this registry.
    WriteTextFile(m_strRegistry, "unite_ver=2.9.2\nopr_class=opr\n");
    const std::string strStart = m_tDir.Sub("start"), strWork = m_tDir.Sub("work");
    WriteTextFile(strStart + "/VersionDesp.js", "{\"ver\":\"20240101000000\",\"opr_pkgs\":[" + Item("1.0", "a") + "]}");
    WriteTextFile(strWork + "/VersionDesp.js", "{\"ver\":\"20230101000000\",\"opr_pkgs\":[" + Item("0.9", "b") + "]}");
    LoadStartupDescriptions(strStart, strWork);
    EXPECT_EQ(GetCatalogue().GetUniteVersion(), "2.9.2");
    EXPECT_EQ(Uvers(GetCatalogue()), std::vector<std::string>{"1.0"}); // the older work copy is ignored
    // A work copy with a later stamp replaces the start directory's items.
    WriteTextFile(strWork + "/VersionDesp.js", "{\"ver\":\"20250101000000\",\"opr_pkgs\":[" + Item("3.0", "c") + "]}");
    LoadStartupDescriptions(strStart, strWork);
    EXPECT_EQ(Uvers(GetCatalogue()), std::vector<std::string>{"3.0"});
}

} // namespace

// The English catalogue covers every text a user reads: lupdate run afresh on
// the sources adds nothing unfinished to translations/vesk_en.ts, and no
// Chinese literal of the program or the library bypasses TrText,
// QCoreApplication::translate or QT_TRANSLATE_NOOP unless it is protocol or
// stored data (listed below with the reason).
#include "shell_command.h"
#include "temp_dir.h"

#include <QtCore/QFile>
#include <QtCore/QXmlStreamReader>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{

// Literals as written in the source (between the quotes) that stay Chinese.
const std::set<std::string> &KeptChineseLiterals()
{
    static const std::set<std::string> s_kept = {
        // Message box captions: the box never shows them; veskctl's host and
        // the tests read them as the design's words.
        "警告", "提示", "询问", "错误",
        // Default scene names: stored in project.js and shown as stored.
        "场景1", "默认场景", "场景%d",
        // Upload log lines (the information panel writes them into upload.log).
        "上传连接中，请等待...\\r\\n", "数据打包传输...\\r\\n", "数据打包失败\\r\\n", "数据上传:\\r\\n",
        "对象存储服务无应答,上传终止\\r\\n", "\\n打包失败: ", " (融合失败)\\n", "\\n打包采集点\\n", "融合压缩数据",
        "\\n融合失败: ",
        // Device error lines of the information panel, kept in the node log.
        "扫描过程相机或电机发生问题,内容可能缺失!\\n", "微单/单反相机故障或未有效连接,扫描失败!\\n"};
    return s_kept;
}

// Files whose Chinese texts stay as they are: the site check's rule texts
// come in both languages and the caller picks one (the panel the console's,
// veskctl English); the mailed site report is a Chinese document.
const std::set<std::string> &KeptChineseFiles()
{
    static const std::set<std::string> s_kept = {"project/site_check.cpp", "processing/site_report_html.cpp"};
    return s_kept;
}

bool HasCjk(const std::string &str)
{
    // U+3000-U+9FFF (lead bytes E3-E9) and the full-width forms U+FF00-U+FFEF.
    for (size_t i = 0; i < str.size(); ++i) {
        const auto c = static_cast<unsigned char>(str[i]);
        if (c >= 0xE3 && c <= 0xE9)
            return true;
        if (c == 0xEF && i + 1 < str.size() && static_cast<unsigned char>(str[i + 1]) >= 0xBC)
            return true;
    }
    return false;
}

struct FoundLiteral {
    int nLine;
    std::string strText;
};

// Chinese string literals of one C++ source that no catalogue call takes.
std::vector<FoundLiteral> LiteralsOutsideTheCatalogue(const std::string &strSource)
{
    static const std::regex s_call(R"((\bTrText|\bQT_TRANSLATE_NOOP|\btranslate|\bQT_TR_NOOP|\btr)\s*\(\s*)"
                                   R"(("(?:[^"\\]|\\.)*"\s*,\s*)?("(?:[^"\\]|\\.)*"\s*)*$)");
    std::vector<FoundLiteral> vFound;
    std::string strCode; // the code so far, comments left out, literals kept
    int nLine = 1;
    for (size_t i = 0; i < strSource.size(); ++i) {
        const char c = strSource[i];
        if (c == '\n')
            ++nLine;
        if (c == '/' && i + 1 < strSource.size() && strSource[i + 1] == '/') {
            i = strSource.find('\n', i) - 1;
            continue;
        }
        if (c == '/' && i + 1 < strSource.size() && strSource[i + 1] == '*') {
            const size_t nEnd = strSource.find("*/", i + 2);
            for (size_t j = i; j < nEnd; ++j)
                nLine += strSource[j] == '\n';
            i = nEnd + 1;
            continue;
        }
        if (c == '\'') { // a character literal, so that '"' opens nothing
            const size_t nEnd = strSource.find('\'', i + (strSource[i + 1] == '\\' ? 3 : 2));
            strCode += strSource.substr(i, nEnd - i + 1);
            i = nEnd;
            continue;
        }
        if (c != '"') {
            strCode += c;
            continue;
        }
        size_t j = i + 1;
        while (j < strSource.size() && strSource[j] != '"')
            j += strSource[j] == '\\' ? 2 : 1;
        const std::string strText = strSource.substr(i + 1, j - i - 1);
        const std::string strBefore = strCode.size() > 400 ? strCode.substr(strCode.size() - 400) : strCode;
        if (HasCjk(strText) && !KeptChineseLiterals().count(strText) && !std::regex_search(strBefore, s_call))
            vFound.push_back({nLine, strText});
        strCode += strSource.substr(i, j - i + 1);
        i = j;
    }
    return vFound;
}

struct Message {
    std::string strContext, strSource, strTranslation, strType;
};

std::vector<Message> ReadCatalogue(const std::string &strXml)
{
    std::vector<Message> vMessages;
    QXmlStreamReader xml(QByteArray::fromStdString(strXml));
    std::string strContext;
    Message tMessage;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == u"name")
            strContext = xml.readElementText().toStdString();
        else if (xml.name() == u"message")
            tMessage = Message{strContext, "", "", ""};
        else if (xml.name() == u"source")
            tMessage.strSource = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
        else if (xml.name() == u"translation") {
            tMessage.strType = xml.attributes().value(QStringLiteral("type")).toString().toStdString();
            tMessage.strTranslation = xml.readElementText(QXmlStreamReader::IncludeChildElements).toStdString();
            vMessages.push_back(tMessage);
        }
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return vMessages;
}

// Texts without a finished English translation.
std::vector<std::string> Untranslated(const std::vector<Message> &vMessages)
{
    std::vector<std::string> vMissing;
    for (const Message &t : vMessages)
        if (t.strType == "unfinished" || t.strTranslation.empty())
            vMissing.push_back(t.strContext + ": " + t.strSource);
    return vMissing;
}

std::string Joined(const std::vector<std::string> &v)
{
    std::string str;
    for (const std::string &s : v)
        str += "  " + s + "\n";
    return str;
}

TEST(CatalogueCheck, FindsChineseLiteralsThatBypassTheCatalogue)
{
    const struct {
        const char *pszName, *pszSource;
        std::vector<std::string> vExpected;
    } aCases[] = {
        {"a bare text", R"(Show("上传");)", {"上传"}},
        {"a text through TrText", R"(Show(TrText("CMenu", "上传"));)", {}},
        {"a table entry marked", R"(const char *a[] = {QT_TRANSLATE_NOOP("CMenu", "上传")};)", {}},
        {"the library's own call", R"(QCoreApplication::translate("CBox", "确定");)", {}},
        {"a text joined to a translated one", R"(Show(TrText("C", "上传") + "完毕");)", {"完毕"}},
        {"a translated text over two lines", "TrText(\"C\",\n  \"一\"\n  \"二\");", {}},
        {"a comment", "// 上传\n/* 上传 */ int n;", {}},
        {"a kept caption", R"(Box(TrText("C", "好"), "警告");)", {}},
        {"a quote in a character literal", "char c = '\"'; Show(\"上传\");", {"上传"}},
        {"English texts are the developer's", R"(Show("upload");)", {}},
    };
    for (const auto &t : aCases) {
        SCOPED_TRACE(t.pszName);
        std::vector<std::string> vGot;
        for (const FoundLiteral &f : LiteralsOutsideTheCatalogue(t.pszSource))
            vGot.push_back(f.strText);
        EXPECT_EQ(vGot, t.vExpected);
    }
}

TEST(CatalogueCheck, CountsUnfinishedAndEmptyEntriesAsMissing)
{
    const std::string strTs = R"(<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS><TS version="2.1" language="en" sourcelanguage="zh_CN">
<context><name>CMenu</name>
<message><source>上传</source><translation>Upload</translation></message>
<message><source>停止</source><translation type="unfinished"></translation></message>
<message><source>保存</source><translation></translation></message>
<message><source>退出</source><translation type="unfinished">Quit</translation></message>
<message><source>未<byte value="xd"/>知</source><translation>Un<byte value="xd"/>known</translation></message>
</context></TS>)";
    EXPECT_EQ(Untranslated(ReadCatalogue(strTs)),
              (std::vector<std::string>{"CMenu: 停止", "CMenu: 保存", "CMenu: 退出"}));
}

// lupdate, run as the build's vesk_lupdate target runs it, on a copy of the
// catalogue: a text it adds or a text still unfinished is a text without English.
TEST(CatalogueCheck, EveryTextTheSourcesTranslateHasItsEnglish)
{
    TempDir dir;
    const std::string strTs = dir.Sub("vesk_en.ts");
    std::filesystem::copy_file(VESK_TS_FILE, strTs);
    std::string strCommand = std::string(VESK_LUPDATE) + " " + VESK_LUPDATE_OPTIONS + " -extensions cpp,h";
    for (const char *pszDir : {"/vesk_scan", "/vesk_ui"})
        strCommand += std::string(" '") + VESK_SOURCE_ROOT + pszDir + "'";
    const ShellCommandResult r = RunShellCommand(strCommand + " -ts '" + strTs + "' 2>&1");
    ASSERT_EQ(r.nExit, 0) << r.strOutput;
    const std::vector<Message> vMessages = ReadCatalogue(ReadTextFile(strTs));
    ASSERT_FALSE(vMessages.empty());
    const std::vector<std::string> vMissing = Untranslated(vMessages);
    EXPECT_TRUE(vMissing.empty()) << "texts without English (run the vesk_lupdate target and translate them in "
                                     "translations/vesk_en.ts):\n"
                                  << Joined(vMissing);
}

TEST(CatalogueCheck, NoChineseTextOfTheProgramOrLibraryBypassesTheCatalogue)
{
    std::vector<std::string> vFound;
    size_t nFiles = 0;
    for (const char *pszDir : {"/vesk_scan", "/vesk_ui"}) {
        for (const auto &entry :
             std::filesystem::recursive_directory_iterator(std::string(VESK_SOURCE_ROOT) + pszDir)) {
            const std::string strExt = entry.path().extension().string();
            const std::string strInFolder =
                entry.path().parent_path().filename().string() + "/" + entry.path().filename().string();
            if ((strExt != ".cpp" && strExt != ".h") || KeptChineseFiles().count(strInFolder))
                continue;
            ++nFiles;
            for (const FoundLiteral &f : LiteralsOutsideTheCatalogue(ReadTextFile(entry.path().string())))
                vFound.push_back(entry.path().string() + ":" + std::to_string(f.nLine) + ": \"" + f.strText + "\"");
        }
    }
    ASSERT_GT(nFiles, 0u);
    EXPECT_TRUE(vFound.empty()) << "Chinese texts outside TrText/QT_TRANSLATE_NOOP (wrap them, or add protocol and "
                                   "stored texts to the kept list with the reason):\n"
                                << Joined(vFound);
}

} // namespace

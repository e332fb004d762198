/*
 * Holds the panel text behind one mutex. Append and Clear change the text and notify the listener,
 * SetLogFile arms an automatic flush once the text reaches a length, and SaveToLog flushes on
 * demand. The closing flag blocks Append and Clear but not SaveToLog or GetText.
 */
#include "device/info_panel_text.h"

#include <cstdio>
#include <memory>

namespace
{

struct FileCloser {
    void operator()(FILE *p) const { fclose(p); }
};

void AppendToFile(const std::string &strPath, const std::string &strText)
{
    // The file is opened in binary append mode. When fopen fails, nothing is written and no error
    // is reported; the unique_ptr closes the file only when it was opened.
    std::unique_ptr<FILE, FileCloser> pFile(fopen(strPath.c_str(), "ab"));
    if (pFile)
        fwrite(strText.data(), 1, strText.size(), pFile.get());
}

} // namespace

void CInfoPanelText::Append(const std::string &strText, bool bLineBreak)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosing)
        return;
    const std::string strPiece = bLineBreak ? strText + "\n" : strText;
    m_strText += strPiece;
    // The listener gets the piece before any flush, so it sees the piece even when the text is
    // emptied below.
    if (m_fnListener)
        m_fnListener(strPiece);
    // Flushes only when both a maximum and a log file are set. With a maximum of 1000, 990
    // characters plus a 20-character piece give 1010, and all 1010 go to the file, followed by a
    // line end.
    if (m_nMaxLength != 0 && !m_strLogFile.empty() && m_strText.size() >= m_nMaxLength) {
        AppendToFile(m_strLogFile, m_strText + "\n");
        m_strText.clear();
    }
}

std::string CInfoPanelText::GetText() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strText;
}

void CInfoPanelText::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_bClosing)
        return;
    m_strText.clear();
    // The panel shows what it was told last; an empty piece makes it look again.
    if (m_fnListener)
        m_fnListener(std::string());
}

void CInfoPanelText::SetClosing(bool bClosing)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bClosing = bClosing;
}

bool CInfoPanelText::IsClosing() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bClosing;
}

void CInfoPanelText::SetLogFile(const std::string &strPath, size_t nMaxLength)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_strLogFile = strPath;
    m_nMaxLength = nMaxLength;
}

void CInfoPanelText::SaveToLog()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_strLogFile.empty())
        return;
    AppendToFile(m_strLogFile, m_strText + "\n");
    m_strText.clear();
    if (m_fnListener)
        m_fnListener(std::string());
}

void CInfoPanelText::SetListener(std::function<void(const std::string &)> fnListener)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_fnListener = std::move(fnListener);
}

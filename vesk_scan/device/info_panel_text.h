// The information panel's log text: background threads append to it, the
// panel shows it, the scan session writes it into the node log. Thread-safe.
#pragma once

#include <functional>
#include <mutex>
#include <string>

class CInfoPanelText
{
public:
    // Unless the closing flag is set: appends the text (and a line end when
    // bLineBreak). When a maximum is set and the text reaches it, the whole
    // text goes to the log file (appended) and the panel starts empty.
    void Append(const std::string &strText, bool bLineBreak = false);
    std::string GetText() const;
    // Empties the text unless the closing flag is set.
    void Clear();
    void SetClosing(bool bClosing);
    bool IsClosing() const;
    // The upload sets a log file and a maximum (0: none) and clears them after.
    void SetLogFile(const std::string &strPath, size_t nMaxLength);
    // Appends the whole text and a line end to the log file (when one is
    // set) and empties the panel: the end of an upload.
    void SaveToLog();

    // Sees every appended piece, in order, under the panel's mutex (it must
    // not call back into the panel). The panel window and veskctl use it.
    void SetListener(std::function<void(const std::string &)> fnListener);

private:
    mutable std::mutex m_mutex;
    std::string m_strText;
    bool m_bClosing = false;
    std::string m_strLogFile;
    size_t m_nMaxLength = 0;
    std::function<void(const std::string &)> m_fnListener;
};

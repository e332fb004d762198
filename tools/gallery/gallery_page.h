// One page of the control gallery: a dialog that shows some of the
// library's controls in a few states. Pages create controls the dialog's
// table does not know directly and keep them here.
#pragma once

#include "dialog/vesk_dialog.h"

#include <memory>
#include <string>
#include <vector>

class CGalleryPage : public CVeskDialog
{
public:
    CGalleryPage() = default;
    ~CGalleryPage() override;

    // Keeps a control or resource alive as long as the page; the last kept
    // goes first.
    template <typename T> T *Own(std::unique_ptr<T> thing)
    {
        T *p = thing.get();
        m_vOwned.push_back(std::shared_ptr<T>(std::move(thing)));
        return p;
    }

protected:
    // Closing a page from the window system ends the gallery.
    void OnCancel() override;

private:
    std::vector<std::shared_ptr<void>> m_vOwned;
};

// Folder for generated pictures, valid for the life of the program.
const std::string &GalleryScratchDir();
// The runtime "ico" folder beside the program, where the screens' pictures lie.
std::string GalleryIcoPath(const char *pszName);
// A picture from the runtime "ico" folder, or a plain disc of the given
// colour when the pictures were not built.
std::string GalleryPicture(const char *pszName, unsigned rgbFallback, int nSize = 48);

// Page builders: each creates and shows its page at the given size.
std::unique_ptr<CGalleryPage> MakeLayoutPage(int cx, int cy);
std::unique_ptr<CGalleryPage> MakeListsPage(int cx, int cy);
std::unique_ptr<CGalleryPage> MakeControlsPage(int cx, int cy);
std::unique_ptr<CGalleryPage> MakePopupsPage(int cx, int cy);
// The popups page is only complete after its message box and menu were
// shown; this runs them and returns the composed picture's path.
bool CapturePopups(CGalleryPage &page, const std::string &strPath);

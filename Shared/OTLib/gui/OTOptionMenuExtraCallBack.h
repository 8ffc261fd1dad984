#pragma once
// Told by an option menu when its list has opened and when it has closed (a button uses it to
// look pressed while its menu is open; the editor's pages to pause their own work).

class OTOptionMenu;

class OTOptionMenuExtraCallBack {
public:
    virtual ~OTOptionMenuExtraCallBack() = default;
    virtual void onMenuOpen(OTOptionMenu* menu) = 0;
    virtual void onMenuClose(OTOptionMenu* menu) = 0;
};

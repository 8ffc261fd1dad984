#pragma once
// A clickable picture that opens a web address with the desktop's opener (never through a shell)
// and shows a hover image while the pointer is over it. Reports nothing to its listener.

#include <string>

#include "OTLib/gui/OTControl.h"

enum eWeblinkType { kWeblinkHome = 0, kWeblinkNewsletter = 1 };

class OTWebLink : public OTControl {
public:
    // The maker's pages, opened when no address is given and by setType.
    static constexpr const char* kHomePage = "https://www.orviktone.com/";
    static constexpr const char* kNewsletterPage = "https://www.orviktone.com/newsletter/";

    // A null or empty address opens the maker's home page.
    OTWebLink(CRect size, CControlListener* listener, int tag, OTFrame* frame, const char* address);
    ~OTWebLink() override = default;

    void setType(eWeblinkType type);
    // As if the pointer had entered.
    void setMOver();
    const std::string& getAddress() const { return address; }
    bool isHovered() const { return hover; }

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseEntered(CPoint& where, const long& buttons) override;
    CMouseEventResult onMouseExited(CPoint& where, const long& buttons) override;

    CBitmap* hoverBitmap = nullptr;  // not owned

private:
    std::string address;
    bool hover = false;
};

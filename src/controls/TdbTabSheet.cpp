/*
 * Forwards each sheet setting to the sheet's page control, when it has one; that control holds the
 * order of all its pages.
 */
#include "controls/TdbTabSheet.h"

#include "controls/TdbPageControl.h"

TdbTabSheet::~TdbTabSheet()
{
    // Leaving the list here keeps the control from holding a destroyed sheet.
    if (pageControl_)
        pageControl_->removePage(this);
}

void TdbTabSheet::setPageControl(TdbPageControl* pc)
{
    // Setting the same control again keeps the page where it is.
    if (pageControl_ == pc)
        return;
    if (pageControl_)
        pageControl_->removePage(this);
    pageControl_ = pc;
    if (pc)
        pc->addPage(this);
}

void TdbTabSheet::setCaption(const QString& v)
{
    caption_ = v;
    if (pageControl_)
        pageControl_->setPageCaption(this, v);
}

void TdbTabSheet::setTabVisible(bool v)
{
    tabVisible_ = v;
    if (pageControl_)
        pageControl_->setPageVisible(this, v);
}

int TdbTabSheet::PageIndex() const
{
    return pageControl_ ? int(pageControl_->pages().indexOf(const_cast<TdbTabSheet*>(this))) : -1;
}

void TdbTabSheet::setPageIndex(int v)
{
    if (pageControl_)
        pageControl_->movePage(this, v);
}

#pragma once
//------------------------------------------------------------------------------
//  A home of the test process's own: HOME and the XDG data, config and
//  documents folders point into a fresh temporary folder, and Qt's standard
//  paths are in test mode. Test processes run several at once; with a home
//  each, none reads or clears another's settings or documents. Make it before
//  the application object; it lives as long as the process's tests.
//------------------------------------------------------------------------------
#include <QString>
#include <QTemporaryDir>

namespace vel_testing {

class TestHome {
public:
    TestHome();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace vel_testing

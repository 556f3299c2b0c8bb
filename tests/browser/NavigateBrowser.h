// The host's Navigate on a browser object, with an address and none of the optional arguments.
#pragma once

#include "platform/browser/BrowserObject.h"

#include <QUrl>

inline HRESULT Navigate(IBrowserObject *browser, const QUrl &url) {
    BSTR text = SysAllocString(url.toString().toStdU16String());
    VARIANT none = EmptyParam();
    const HRESULT hr = browser->Navigate(text, &none, &none, &none, &none);
    SysFreeString(text);
    return hr;
}

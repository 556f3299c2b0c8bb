// Published properties: the one layout error for a stored value.
#include "platform/classlib/Properties.h"

void FailFormValue(const TFormValue &value, const std::string &message) {
    throw EFormError(value.Source().empty() ? "form" : value.Source(), value.Line(), message);
}

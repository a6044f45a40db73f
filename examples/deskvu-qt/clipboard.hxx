// The host clipboard on QClipboard: a registered format is the MIME type "application/x-" and
// its name in lower case with "_" as "-" ("CF_VORN" is "application/x-cf-vorn").
#pragma once

#include <QString>

#include "hostkit/ui_services.hxx"

QString mime_type_of_format(unsigned format);

class qt_clipboard : public clipboard_backend {
  public:
    void empty() override;
    void set(unsigned format, const std::vector<unsigned char>& bytes) override;
    bool get(unsigned format, std::vector<unsigned char>& bytes) override;
};

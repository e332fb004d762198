// The object storage key pair of this installation. It lives in the registry
// file (root-owned, readable by the operators' group only), never in the
// program: "oss_access_key_id" and "oss_access_key_secret".
#pragma once

#include "app/ui_text.h"

#include <string>

struct OssCredentials {
    std::string strKeyId;
    std::string strKeySecret;
    bool IsSet() const { return !strKeyId.empty() && !strKeySecret.empty(); }
};

OssCredentials ReadOssCredentials();

// Shown when an upload to object storage is asked for without the key pair.
constexpr const char *OSS_NO_CREDENTIALS_TEXT = QT_TRANSLATE_NOOP(
    "OssCredentials", "未配置对象存储访问密钥(oss_access_key_id, oss_access_key_secret),无法上传,请联系管理员");

/*
 * Reads the object storage key pair from two registry file values.
 */
#include "upload/oss_credentials.h"

#include "app/registry.h"

OssCredentials ReadOssCredentials()
{
    return {ReadRegistryValue("oss_access_key_id"), ReadRegistryValue("oss_access_key_secret")};
}

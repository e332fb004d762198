#include "project/project_types.h"

const char *NodeStatusText(int32_t nStatus)
{
    static const char *const s_apszText[] = {"预备", "扫描中", "已完成", "设备连接中", "扫描中断或失败", "数据下载中"};
    if (nStatus < 0 || nStatus >= static_cast<int32_t>(sizeof(s_apszText) / sizeof(s_apszText[0])))
        return "未知";
    return s_apszText[nStatus];
}

const char *NodeTypeText(int32_t nType)
{
    static const char *const s_apszText[] = {"普通点", "过门点", "楼梯点"};
    if (nType < 0 || nType >= static_cast<int32_t>(sizeof(s_apszText) / sizeof(s_apszText[0])))
        return "未知";
    return s_apszText[nType];
}

const char *MarkTypeIcon(int32_t nType)
{
    switch (nType) {
    case MARK_TYPE_DOOR:
        return "ico/door.png";
    case MARK_TYPE_WINDOW:
        return "ico/window.png";
    case MARK_TYPE_MIRROR:
        return "ico/mirror.png";
    default:
        return nullptr;
    }
}

/*
 * Maps node status, node type and mark type values to their Chinese labels or icon paths, with a
 * fixed fallback for values the tables do not cover.
 */
#include "project/project_types.h"

#include "app/ui_text.h"

const char *NodeStatusText(int32_t nStatus)
{
    // QT_TRANSLATE_NOOP leaves each literal as it is and only marks it for Qt's translation tools,
    // so the array indexed by NodeStatus holds the Chinese text itself.
    static const char *const s_apszText[] = {
        QT_TRANSLATE_NOOP("NodeInfo", "预备"),           QT_TRANSLATE_NOOP("NodeInfo", "扫描中"),
        QT_TRANSLATE_NOOP("NodeInfo", "已完成"),         QT_TRANSLATE_NOOP("NodeInfo", "设备连接中"),
        QT_TRANSLATE_NOOP("NodeInfo", "扫描中断或失败"), QT_TRANSLATE_NOOP("NodeInfo", "数据下载中")};
    // The table has 6 entries, so a status of 6 or -1 gets the unknown label.
    if (nStatus < 0 || nStatus >= static_cast<int32_t>(sizeof(s_apszText) / sizeof(s_apszText[0])))
        return QT_TRANSLATE_NOOP("NodeInfo", "未知");
    return s_apszText[nStatus];
}

const char *NodeTypeText(int32_t nType)
{
    static const char *const s_apszText[] = {QT_TRANSLATE_NOOP("NodeInfo", "普通点"),
                                             QT_TRANSLATE_NOOP("NodeInfo", "过门点"),
                                             QT_TRANSLATE_NOOP("NodeInfo", "楼梯点")};
    if (nType < 0 || nType >= static_cast<int32_t>(sizeof(s_apszText) / sizeof(s_apszText[0])))
        return QT_TRANSLATE_NOOP("NodeInfo", "未知");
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

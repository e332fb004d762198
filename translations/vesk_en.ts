<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="zh_CN">
<context>
    <name>CInfoPanel</name>
    <message>
        <source>信 息</source>
        <translation>Info</translation>
    </message>
    <message>
        <source>退 出</source>
        <translation>Close</translation>
    </message>
</context>
<context>
    <name>CMainMenu</name>
    <message>
        <source>请确认是否发送重启指令?</source>
        <translation>Send the restart command to the scanner?</translation>
    </message>
    <message>
        <source> 重启指令发送成功，设备将在数分钟内重启完毕，请等待!</source>
        <translation> Restart command sent. The scanner will be back in a few minutes; please wait.</translation>
    </message>
    <message>
        <source> 重启失败,请检查网络连接情况!</source>
        <translation> Restart failed. Please check the network connection.</translation>
    </message>
    <message>
        <source>请确认是否发送关机指令?</source>
        <translation>Send the shutdown command to the scanner?</translation>
    </message>
    <message>
        <source> 关机指令发送成功,请等待关机!</source>
        <translation> Shutdown command sent. Please wait for the scanner to power off.</translation>
    </message>
    <message>
        <source> 关机失败,请检查网络连接情况!</source>
        <translation> Shutdown failed. Please check the network connection.</translation>
    </message>
    <message>
        <source>

 &lt; 返回</source>
        <translation>

 &lt; Back</translation>
    </message>
    <message>
        <source> 系统设置	&gt;</source>
        <translation> Settings	&gt;</translation>
    </message>
    <message>
        <source> 重启扫描设备</source>
        <translation> Restart scanner</translation>
    </message>
    <message>
        <source> 关闭扫描设备</source>
        <translation> Shut down scanner</translation>
    </message>
    <message>
        <source> 关	于</source>
        <translation> About</translation>
    </message>
    <message>
        <source> 退	出</source>
        <translation> Quit</translation>
    </message>
    <message>
        <source> 软件升级管理</source>
        <translation> Software update</translation>
    </message>
    <message>
        <source> 网络未连接或已断开,请重连!</source>
        <translation> Not connected to the network. Please reconnect.</translation>
    </message>
    <message>
        <source>

VeskCapture:未连接
</source>
        <translation>

VeskCapture: not connected
</translation>
    </message>
    <message>
        <source>

设备端检测失败
</source>
        <translation>

Could not query the scanner
</translation>
    </message>
</context>
<context>
    <name>CPreEditMenu</name>
    <message>
        <source>

 &lt; 返回</source>
        <translation>

 &lt; Back</translation>
    </message>
    <message>
        <source>门</source>
        <translation>Door</translation>
    </message>
    <message>
        <source>窗</source>
        <translation>Window</translation>
    </message>
    <message>
        <source>镜</source>
        <translation>Mirror</translation>
    </message>
</context>
<context>
    <name>CProjectCtrlMenu</name>
    <message>
        <source>扫描就绪</source>
        <translation>Ready to scan</translation>
    </message>
    <message>
        <source>连接中...,请等待</source>
        <translation>Connecting, please wait...</translation>
    </message>
    <message>
        <source>停止中...,请等待</source>
        <translation>Stopping, please wait...</translation>
    </message>
    <message>
        <source>连接失败,按下重扫</source>
        <translation>Connection failed, tap to rescan</translation>
    </message>
    <message>
        <source>扫描中...</source>
        <translation>Scanning...</translation>
    </message>
    <message>
        <source>数据下载/校验中...</source>
        <translation>Downloading/verifying...</translation>
    </message>
    <message>
        <source>下载终止或内容缺失,按下重扫</source>
        <translation>Incomplete, tap to rescan</translation>
    </message>
    <message>
        <source>扫描终止或失败,按下重扫</source>
        <translation>Scan failed, tap to rescan</translation>
    </message>
    <message>
        <source>扫描完成</source>
        <translation>Scan complete</translation>
    </message>
    <message>
        <source>配准中...</source>
        <translation>Aligning...</translation>
    </message>
    <message>
        <source>配准失败</source>
        <translation>Alignment failed</translation>
    </message>
    <message>
        <source>

 &lt; 返回主页</source>
        <translation>

 &lt; Home</translation>
    </message>
    <message>
        <source>扫描</source>
        <translation>Scan</translation>
    </message>
    <message>
        <source> 窗镜标记</source>
        <translation> Marks</translation>
    </message>
    <message>
        <source> 新建采集点</source>
        <translation> New node</translation>
    </message>
    <message>
        <source> 场景选择</source>
        <translation> Scenes</translation>
    </message>
    <message>
        <source> 上传</source>
        <translation> Upload</translation>
    </message>
    <message>
        <source> 停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source> 已连接</source>
        <translation> Connected</translation>
    </message>
    <message>
        <source> 未连接		&lt;!&gt;</source>
        <translation> Offline		&lt;!&gt;</translation>
    </message>
    <message>
        <source>网络未连接或已断开或连接至错误的AP，请重连!</source>
        <translation>Not connected, connection lost, or on the wrong access point. Please reconnect.</translation>
    </message>
    <message>
        <source> &lt; 返回主页</source>
        <translation> &lt; Home</translation>
    </message>
    <message>
        <source> 现场检查</source>
        <translation> Site check</translation>
    </message>
</context>
<context>
    <name>CProjectMngr</name>
    <message>
        <source>创建新模型</source>
        <translation>New model</translation>
    </message>
    <message>
        <source>%s
创建于 %s</source>
        <translation>%s
Created %s</translation>
    </message>
    <message>
        <source>请确认是否要删除已选择的项目?</source>
        <translation>Delete the selected projects?</translation>
    </message>
    <message>
        <source>正在删除项目文件......,请等待数分钟！</source>
        <translation>Deleting project files... This may take a few minutes.</translation>
    </message>
    <message>
        <source>部分项目文件未能删除,请检查数据目录后重试!</source>
        <translation>Some project files could not be deleted. Check the data folder and try again.</translation>
    </message>
    <message>
        <source>请将批量上传项目数限制在10个以内!</source>
        <translation>Select at most 10 projects for a batch upload.</translation>
    </message>
    <message>
        <source>有未完成的上传，是否继续?</source>
        <translation>Some uploads are unfinished. Go on?</translation>
    </message>
</context>
<context>
    <name>CProjectNodeProp</name>
    <message>
        <source>采集点属性</source>
        <translation>Node properties</translation>
    </message>
    <message>
        <source> 房间号</source>
        <translation> Room no.</translation>
    </message>
    <message>
        <source>  描述</source>
        <translation>  Notes</translation>
    </message>
    <message>
        <source>确 认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取 消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CProjectProp</name>
    <message>
        <source>模型属性/</source>
        <translation>Model/</translation>
    </message>
    <message>
        <source>新建模型</source>
        <translation>New model</translation>
    </message>
    <message>
        <source>        名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>        描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>扫描参数</source>
        <translation>Scan settings</translation>
    </message>
    <message>
        <source>模板 &gt;&gt;</source>
        <translation>Presets &gt;&gt;</translation>
    </message>
    <message>
        <source> 用户项目ID(可选)</source>
        <translation>Client ID</translation>
    </message>
    <message>
        <source>确 认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取 消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>必须填写所有信息</source>
        <translation>Please fill in every field.</translation>
    </message>
</context>
<context>
    <name>CScanSession</name>
    <message>
        <source>尚未加载项目!</source>
        <translation>No project is open.</translation>
    </message>
    <message>
        <source>上传过程中禁止扫描!</source>
        <translation>No scanning during an upload.</translation>
    </message>
</context>
<context>
    <name>CSceneProp</name>
    <message>
        <source>场景属性/</source>
        <translation>Scene/</translation>
    </message>
    <message>
        <source>新建场景</source>
        <translation>New scene</translation>
    </message>
    <message>
        <source>项目名称</source>
        <translation>Project</translation>
    </message>
    <message>
        <source>场景名称</source>
        <translation>Scene</translation>
    </message>
    <message>
        <source>楼层</source>
        <translation>Floor</translation>
    </message>
    <message>
        <source>      描述</source>
        <translation>Description</translation>
    </message>
    <message>
        <source>确 认</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取 消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>必须填写所有信息</source>
        <translation>Please fill in every field.</translation>
    </message>
</context>
<context>
    <name>CSiteCheckPanel</name>
    <message>
        <source>

 &lt; 返回</source>
        <translation>

 &lt; Back</translation>
    </message>
    <message>
        <source> 重新检查</source>
        <translation> Check again</translation>
    </message>
    <message>
        <source>: 可以离场</source>
        <translation>: ready to leave</translation>
    </message>
    <message>
        <source>: 不能离场</source>
        <translation>: not ready</translation>
    </message>
    <message>
        <source> ✓ 可以离场</source>
        <translation> ✓ Ready to leave</translation>
    </message>
    <message>
        <source> ✗ 不能离场</source>
        <translation> ✗ Not ready to leave</translation>
    </message>
</context>
<context>
    <name>CSysSetting</name>
    <message>
        <source>跟随系统</source>
        <translation>System</translation>
    </message>
    <message>
        <source>中文</source>
        <translation>中文</translation>
    </message>
    <message>
        <source>English</source>
        <translation>English</translation>
    </message>
    <message>
        <source>系统设置</source>
        <translation>Settings</translation>
    </message>
    <message>
        <source>设备地址</source>
        <translation>Scanner IP</translation>
    </message>
    <message>
        <source>本地路径</source>
        <translation>Data folder</translation>
    </message>
    <message>
        <source>上传地址</source>
        <translation>Upload to</translation>
    </message>
    <message>
        <source>设备参数</source>
        <translation>Scan settings</translation>
    </message>
    <message>
        <source>实时下载</source>
        <translation>Live download</translation>
    </message>
    <message>
        <source>开启Timeout警告</source>
        <translation>Timeout alarm</translation>
    </message>
    <message>
        <source>显示平面图</source>
        <translation>Show plan</translation>
    </message>
    <message>
        <source>上传限速 (KB/s)</source>
        <translation>Limit (KB/s)</translation>
    </message>
    <message>
        <source>界面语言</source>
        <translation>Language</translation>
    </message>
    <message>
        <source>重启后生效</source>
        <translation>After restart</translation>
    </message>
    <message>
        <source>保存</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>退出</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>设备地址必须是IPv4地址(例如 192.168.0.118): </source>
        <translation>The scanner address must be an IPv4 address (such as 192.168.0.118): </translation>
    </message>
    <message>
        <source>本地路径无法创建或写入: </source>
        <translation>The data folder cannot be created or written: </translation>
    </message>
    <message>
        <source>上传限速必须是 0 到 10000000 之间的整数 (KB/s, 0 = 不限): </source>
        <translation>The upload limit must be a whole number from 0 to 10000000 (KB/s, 0 = no limit): </translation>
    </message>
    <message>
        <source>无法保存本地路径: </source>
        <translation>Could not save the data folder: </translation>
    </message>
    <message>
        <source>无法写入配置文件: </source>
        <translation>Could not write the settings file: </translation>
    </message>
</context>
<context>
    <name>CUpgradeMngr</name>
    <message>
        <source>连接服务器...<byte value="xd"/>
</source>
        <translation>Connecting to the server...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>升级管理</source>
        <translation>Software update</translation>
    </message>
    <message>
        <source>最近版本:</source>
        <translation>Latest:</translation>
    </message>
    <message>
        <source>检测升级包</source>
        <translation>Check for updates</translation>
    </message>
    <message>
        <source>&lt;返回</source>
        <translation>&lt; Back</translation>
    </message>
    <message>
        <source>升级</source>
        <translation>Update</translation>
    </message>
    <message>
        <source>
请确认是否继续进行安装升级（或替换）操作？</source>
        <translation>
Go ahead with the installation (or replacement)?</translation>
    </message>
    <message>
        <source>
退出程序即可完成升级，请确认!</source>
        <translation>
Quit the program to finish the update.</translation>
    </message>
    <message>
        <source>
请退出程序进行升级安装，请确认!</source>
        <translation>
Please quit the program to install the update.</translation>
    </message>
    <message>
        <source><byte value="xd"/>
请在终端中运行以下命令完成安装:<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
Run this command in a terminal to finish the installation:<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>
无法启动系统授权安装，请在终端中运行:
</source>
        <translation>
Could not start the authorised installation. Run in a terminal:
</translation>
    </message>
</context>
<context>
    <name>CUploadControl</name>
    <message>
        <source>禁止上传:部分采集点尚未扫描或数据不完整!</source>
        <translation>Cannot upload: some nodes are not scanned yet or their data is incomplete.</translation>
    </message>
    <message>
        <source>请确认是否已连接至上传网络? 如已经连接,点击确认进行上传!</source>
        <translation>Are you connected to the upload network? If so, tap OK to upload.</translation>
    </message>
    <message>
        <source>请确认是否停止当前上传任务</source>
        <translation>Stop the current upload?</translation>
    </message>
    <message>
        <source> 上传终止或部分数据未成功上传, 请检查网络连接之后重新上载</source>
        <translation> The upload stopped or some data did not arrive. Check the network connection and upload again.</translation>
    </message>
    <message>
        <source> 项目上传完毕</source>
        <translation> Project uploaded.</translation>
    </message>
</context>
<context>
    <name>CUploadMngr</name>
    <message>
        <source>进行中</source>
        <translation>Running</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>错误或终止</source>
        <translation>Failed</translation>
    </message>
    <message>
        <source>已终止</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>停止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>批量项目上传</source>
        <translation>Batch upload</translation>
    </message>
    <message>
        <source>启 动</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>退 出</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>停 止</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>退出将终止当前上传任务，请确认是否退出？</source>
        <translation>Closing stops the current upload. Close anyway?</translation>
    </message>
    <message>
        <source> 全部处理完毕，请检查状态是否正常，如存错误请重新上传！</source>
        <translation> All done. Check each status and upload again where it failed.</translation>
    </message>
</context>
<context>
    <name>CVeskMessageBox</name>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>CVeskOperatorDlg</name>
    <message>
        <source>加载其他项目前必须停止当前扫描项目</source>
        <translation>Stop the current scan before opening another project.</translation>
    </message>
    <message>
        <source>请停止当前模型扫描之后新建</source>
        <translation>Stop the current scan before creating a new model.</translation>
    </message>
    <message>
        <source>请确认是否要终止扫描退出？</source>
        <translation>Stop the scan and quit?</translation>
    </message>
    <message>
        <source>请等待上传结束!</source>
        <translation>Please wait for the upload to finish.</translation>
    </message>
    <message>
        <source>当前采集点存在错误，请重扫描完成之后再新建!</source>
        <translation>The current node has errors. Rescan it before adding a new node.</translation>
    </message>
    <message>
        <source>当前采集点尚未扫描!</source>
        <translation>The current node has not been scanned yet.</translation>
    </message>
    <message>
        <source>请等待数据下载完成!</source>
        <translation>Please wait for the download to finish.</translation>
    </message>
    <message>
        <source>请等待扫描完成!</source>
        <translation>Please wait for the scan to finish.</translation>
    </message>
    <message>
        <source>请等待扫描结束!</source>
        <translation>Please wait for the scan to end.</translation>
    </message>
    <message>
        <source> 请确认是否删除选中采集点?</source>
        <translation> Delete the selected node?</translation>
    </message>
    <message>
        <source>待实现</source>
        <translation>Not available yet</translation>
    </message>
    <message>
        <source>状态: %s</source>
        <translation>Status: %s</translation>
    </message>
    <message>
        <source>类型: %s</source>
        <translation>Type: %s</translation>
    </message>
    <message>
        <source>房间号: %d</source>
        <translation>Room no.: %d</translation>
    </message>
    <message>
        <source>最近点: %d</source>
        <translation>Nearest: %d</translation>
    </message>
    <message>
        <source>扫描用时:%s</source>
        <translation>Scan time: %s</translation>
    </message>
    <message>
        <source>匹配度: %.0f%%%s</source>
        <translation>Match: %.0f%%%s</translation>
    </message>
    <message>
        <source> (请检查)</source>
        <translation> (check)</translation>
    </message>
    <message>
        <source>设置最近点</source>
        <translation>Set nearest node</translation>
    </message>
    <message>
        <source>设置为普通点</source>
        <translation>Make normal node</translation>
    </message>
    <message>
        <source>设置为过门点</source>
        <translation>Make doorway node</translation>
    </message>
    <message>
        <source>设置为楼梯点</source>
        <translation>Make stairs node</translation>
    </message>
    <message>
        <source>取消独立全景点</source>
        <translation>Not standalone</translation>
    </message>
    <message>
        <source>设置为独立全景点</source>
        <translation>Make standalone</translation>
    </message>
    <message>
        <source>上传当前点</source>
        <translation>Upload this node</translation>
    </message>
    <message>
        <source>删除未完成点</source>
        <translation>Delete unfinished node</translation>
    </message>
    <message>
        <source>设置扫描点扩展信息</source>
        <translation>Node details</translation>
    </message>
    <message>
        <source>标识为扫描完成</source>
        <translation>Mark as scanned</translation>
    </message>
    <message>
        <source>
被多点指为最近点的点不允许被设置为过门点,请先去除部分指向!</source>
        <translation>
Several nodes name this node as nearest: it cannot be a doorway node.</translation>
    </message>
    <message>
        <source>
 过门点不允许被多个点指为最近点!</source>
        <translation>
 A doorway node cannot be the nearest node of several nodes.</translation>
    </message>
    <message>
        <source>新建场景</source>
        <translation>New scene</translation>
    </message>
    <message>
        <source>1. 请保持扫描点间距在3.5米以内;2.过门点与前后扫描点保持在1.5米以内;3.房门及较窄处必须扫描，并手动设置为过门点.</source>
        <translation>1. Nodes within 3.5 m of each other; 2. doorway nodes within 1.5 m of the nodes before and after; 3. scan every door and narrow passage as a doorway node.</translation>
    </message>
    <message>
        <source>正在扫描中，请确认是否要终止扫描并退出?</source>
        <translation>A scan is running. Stop it and quit?</translation>
    </message>
    <message>
        <source>传输: </source>
        <translation>Transfer: </translation>
    </message>
</context>
<context>
    <name>DeviceError</name>
    <message>
        <source> 扫描过程中检测到设备电机通讯端口故障，建议重启设备再扫描，如不能恢复，请联系供应商!</source>
        <translation> The scanner&apos;s motor port failed during the scan. Restart the scanner and scan again; if that does not help, contact your supplier.</translation>
    </message>
    <message>
        <source> 扫描过程相机或电机发生问题,扫描失败!</source>
        <translation> A camera or motor fault stopped the scan.</translation>
    </message>
    <message>
        <source> 外接单反/微单相机故障或未有效连接,扫描失败!</source>
        <translation> The external camera failed or is not connected; the scan failed.</translation>
    </message>
</context>
<context>
    <name>FirmwareUpgrade</name>
    <message>
        <source>网络通讯失败或通讯IP地址不正确!</source>
        <translation>Network failure or wrong scanner address.</translation>
    </message>
    <message>
        <source>检测到扫描设备固件版本与当前操作软件不匹配，需要进行固件升级，请确认是否进行升级更换?</source>
        <translation>The scanner&apos;s firmware does not match this software and must be updated. Update it now?</translation>
    </message>
    <message>
        <source>本地未发现可用固件,请进入软件升级管理中扫描下载.</source>
        <translation>No firmware on this tablet. Download it in Software update.</translation>
    </message>
    <message>
        <source>本地未发现可用固件,请进入软件升级管理中扫描下载固件.</source>
        <translation>No firmware on this tablet. Download the firmware in Software update.</translation>
    </message>
    <message>
        <source>升级扫描设备固件......,请等待数分钟！</source>
        <translation>Updating the scanner firmware... This takes a few minutes.</translation>
    </message>
    <message>
        <source>准备重启扫描设备......,请继续等待数分钟！</source>
        <translation>Restarting the scanner... Please wait a few more minutes.</translation>
    </message>
    <message>
        <source>升级操作完成</source>
        <translation>Update complete</translation>
    </message>
    <message>
        <source>升级失败:升级固件校验失败或网络通讯故障导致升级不完整!</source>
        <translation>Update failed: the firmware did not verify, or a network fault left the update incomplete.</translation>
    </message>
    <message>
        <source>检测到扫描设备类型与当前操作软件不兼容，请联系供应商更换</source>
        <translation>This scanner model does not work with this software. Contact your supplier.</translation>
    </message>
</context>
<context>
    <name>MetadataDownload</name>
    <message>
        <source>数据下载超时,请检查电池电量与网络连接,并尽可能靠近设备，点击确认重新下载或取消放弃扫描!
</source>
        <translation>The download timed out. Check the battery and the network, and move closer to the scanner. Tap OK to download again, or Cancel to give up this scan.
</translation>
    </message>
    <message>
        <source>平板磁盘空间已满,已下载的数据均已保留,请清理磁盘空间后点击确认重新下载或取消放弃扫描!
</source>
        <translation>The tablet&apos;s disk is full. What was downloaded is kept. Free some space, then tap OK to download again, or Cancel to give up this scan.
</translation>
    </message>
</context>
<context>
    <name>NodeInfo</name>
    <message>
        <source>预备</source>
        <translation>Ready</translation>
    </message>
    <message>
        <source>扫描中</source>
        <translation>Scanning</translation>
    </message>
    <message>
        <source>已完成</source>
        <translation>Done</translation>
    </message>
    <message>
        <source>设备连接中</source>
        <translation>Connecting</translation>
    </message>
    <message>
        <source>扫描中断或失败</source>
        <translation>Stopped or failed</translation>
    </message>
    <message>
        <source>数据下载中</source>
        <translation>Downloading</translation>
    </message>
    <message>
        <source>未知</source>
        <translation>Unknown</translation>
    </message>
    <message>
        <source>普通点</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>过门点</source>
        <translation>Doorway</translation>
    </message>
    <message>
        <source>楼梯点</source>
        <translation>Stairs</translation>
    </message>
</context>
<context>
    <name>OssCredentials</name>
    <message>
        <source>未配置对象存储访问密钥(oss_access_key_id, oss_access_key_secret),无法上传,请联系管理员</source>
        <translation>No object storage key is set up (oss_access_key_id, oss_access_key_secret), so nothing can be uploaded. Contact your administrator.</translation>
    </message>
</context>
<context>
    <name>PackageCheck</name>
    <message>
        <source>本地未发现该版本的安装包，请点击“检测升级包”重新下载后再安装!</source>
        <translation>The package of this version is not on this tablet. Tap &quot;Check for updates&quot; to download it, then install.</translation>
    </message>
    <message>
        <source>本地安装包校验失败(下载不完整或为旧版本文件)，请点击“检测升级包”重新下载后再安装!</source>
        <translation>The package on this tablet did not verify (incomplete download or an old file). Tap &quot;Check for updates&quot; to download it again, then install.</translation>
    </message>
    <message>
        <source>本地固件校验失败,请进入软件升级管理中重新扫描下载固件.</source>
        <translation>The firmware on this tablet did not verify. Download it again in Software update.</translation>
    </message>
</context>
<context>
    <name>PackageDownload</name>
    <message>
        <source><byte value="xd"/>
下载安装包[%s]，请等待...<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
Downloading package [%s], please wait...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>下载操作软件安装包成功<byte value="xd"/>
</source>
        <translation>Software package downloaded<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>下载操作软件安装中断<byte value="xd"/>
</source>
        <translation>Software package download interrupted<byte value="xd"/>
</translation>
    </message>
    <message>
        <source><byte value="xd"/>
下载扫描设备固件[%s]，请等待...<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
Downloading scanner firmware [%s], please wait...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>下载扫描设备固件成功<byte value="xd"/>
</source>
        <translation>Scanner firmware downloaded<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>下载扫描设备固件中断<byte value="xd"/>
</source>
        <translation>Scanner firmware download interrupted<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>SimilarityCheck</name>
    <message>
        <source>
   检测到相似图像，请检查扫描设备是否因故障未转动，如未转动建议重新扫描此点!</source>
        <translation>
   Similar images found. Check whether the scanner failed to turn; if it did not turn, scan this node again.</translation>
    </message>
</context>
<context>
    <name>SweepPlan</name>
    <message>
        <source>default:设备内参</source>
        <translation>default: scanner built-in</translation>
    </message>
</context>
<context>
    <name>TransferStage</name>
    <message>
        <source>已上传并校验</source>
        <translation>uploaded and verified</translation>
    </message>
    <message>
        <source>上传校验失败</source>
        <translation>upload check failed</translation>
    </message>
    <message>
        <source>打包校验失败</source>
        <translation>archive check failed</translation>
    </message>
    <message>
        <source>已打包</source>
        <translation>packed</translation>
    </message>
    <message>
        <source>下载校验失败</source>
        <translation>download check failed</translation>
    </message>
    <message>
        <source>已下载并校验</source>
        <translation>downloaded and verified</translation>
    </message>
</context>
<context>
    <name>UpdateCheck</name>
    <message>
        <source><byte value="xd"/>
当前版本:</source>
        <translation><byte value="xd"/>
Current version: </translation>
    </message>
    <message>
        <source><byte value="xd"/>
扫描可用版本及固件...<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
Looking for new versions and firmware...<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>获取升级信息失败,请检查互联网连接之后重试.<byte value="xd"/>
</source>
        <translation>Could not get the update information. Check the Internet connection and try again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source>下载升级信息失败,请检查互联网连接之后重试.<byte value="xd"/>
</source>
        <translation>Could not download the update information. Check the Internet connection and try again.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source><byte value="xd"/>
获取升级版本描述信息成功.<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
Update information received.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source><byte value="xd"/>
未发现新版本<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
No new version found<byte value="xd"/>
</translation>
    </message>
    <message>
        <source><byte value="xd"/>
当前版本为最新版本.<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
This is the latest version.<byte value="xd"/>
</translation>
    </message>
    <message>
        <source><byte value="xd"/>
下载升级包失败,请检查互联网连接之后重试.<byte value="xd"/>
</source>
        <translation><byte value="xd"/>
Could not download the update package. Check the Internet connection and try again.<byte value="xd"/>
</translation>
    </message>
</context>
<context>
    <name>UploadRate</name>
    <message>
        <source>, 剩余 </source>
        <translation>, ETA </translation>
    </message>
</context>
</TS>

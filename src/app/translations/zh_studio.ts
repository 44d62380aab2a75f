<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>CustomTableViewDelegate</name>
    <message>
        <source>Open in folder</source>
        <translation>在文件夹中打开</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>Keyframe</name>
    <message>
        <source>Copy</source>
        <translation>复制</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Original%1</source>
        <translation>原始%1</translation>
    </message>
    <message>
        <source>Error: %1</source>
        <translation>错误：%1</translation>
    </message>
    <message>
        <source>it could not be read when the file was opened, and is kept as it is</source>
        <translation>打开文件时无法读取它，已原样保留</translation>
    </message>
</context>
<context>
    <name>VelmoraStudio</name>
    <message>
        <source>Ctrl+Shift+B</source>
        <translation>Ctrl+Shift+B</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
</context>
<context>
    <name>VelmoraStudioClass</name>
    <message>
        <source>Batch Export...</source>
        <translation>批量导出...</translation>
    </message>
    <message>
        <source>Batch Exporting</source>
        <translation>批量导出</translation>
    </message>
    <message>
        <source>Batch exporting for all selected footages</source>
        <translation>批量导出所有选中的素材</translation>
    </message>
    <message>
        <source>Quit(&amp;Q)</source>
        <translation>退出(&amp;Q)</translation>
    </message>
    <message>
        <source>Quit this program</source>
        <translation>退出本程序</translation>
    </message>
    <message>
        <source>Ctrl+Q</source>
        <translation>Ctrl+Q</translation>
    </message>
    <message>
        <source>Export(&amp;B)...</source>
        <translation>导出(&amp;B)...</translation>
    </message>
    <message>
        <source>start to export clips including in the timeline</source>
        <translation>开始导出时间线中的片段</translation>
    </message>
    <message>
        <source>Ctrl+B</source>
        <translation>Ctrl+B</translation>
    </message>
    <message>
        <source>Official Website...</source>
        <translation>官方网站...</translation>
    </message>
    <message>
        <source>go to our official website</source>
        <translation>访问我们的官方网站</translation>
    </message>
    <message>
        <source>About Velmora Studio</source>
        <translation>关于 Velmora Studio</translation>
    </message>
    <message>
        <source>Log Directory</source>
        <translation>日志目录</translation>
    </message>
    <message>
        <source>open directory containing log files and crash dumps</source>
        <translation>打开存放日志和崩溃报告的目录</translation>
    </message>
    <message>
        <source>Ctrl+Shift+L</source>
        <translation>Ctrl+Shift+L</translation>
    </message>
    <message>
        <source>Show Status Bar</source>
        <translation>显示状态栏</translation>
    </message>
    <message>
        <source>show status bar</source>
        <translation>显示状态栏</translation>
    </message>
    <message>
        <source>Play/Pause</source>
        <translation>播放/暂停</translation>
    </message>
    <message>
        <source>play or pause player</source>
        <translation>播放或暂停播放器</translation>
    </message>
    <message>
        <source>Space</source>
        <translation>Space</translation>
    </message>
    <message>
        <source>Loop Playback</source>
        <translation>循环播放</translation>
    </message>
    <message>
        <source>Check to loop playback</source>
        <translation>勾选以循环播放</translation>
    </message>
    <message>
        <source>Level Up</source>
        <translation>音量增大</translation>
    </message>
    <message>
        <source>Ctrl+Up</source>
        <translation>Ctrl+Up</translation>
    </message>
    <message>
        <source>Level Down</source>
        <translation>音量减小</translation>
    </message>
    <message>
        <source>Ctrl+Down</source>
        <translation>Ctrl+Down</translation>
    </message>
    <message>
        <source>Mute</source>
        <translation>静音</translation>
    </message>
    <message>
        <source>Ctrl+M</source>
        <translation>Ctrl+M</translation>
    </message>
    <message>
        <source>File Properties...</source>
        <translation>文件属性...</translation>
    </message>
    <message>
        <source>Inspect file properties</source>
        <translation>查看文件属性</translation>
    </message>
    <message>
        <source>Ctrl+I</source>
        <translation>Ctrl+I</translation>
    </message>
    <message>
        <source>Fullscreen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Preferences...</source>
        <translation>偏好设置...</translation>
    </message>
    <message>
        <source>Ctrl+Shift+P</source>
        <translation>Ctrl+Shift+P</translation>
    </message>
    <message>
        <source>Export Progress</source>
        <translation>导出进度</translation>
    </message>
    <message>
        <source>Ctrl+P</source>
        <translation>Ctrl+P</translation>
    </message>
    <message>
        <source>Stitching Panel</source>
        <translation>拼接面板</translation>
    </message>
    <message>
        <source>Timeline Panel</source>
        <translation>时间线面板</translation>
    </message>
    <message>
        <source>Footages Panel</source>
        <translation>素材面板</translation>
    </message>
    <message>
        <source>Check Updates...</source>
        <translation>检查更新...</translation>
    </message>
    <message>
        <source>Open(&amp;O)...</source>
        <translation>打开(&amp;O)...</translation>
    </message>
    <message>
        <source>Open media files or project files</source>
        <translation>打开媒体文件或工程文件</translation>
    </message>
    <message>
        <source>Ctrl+O</source>
        <translation>Ctrl+O</translation>
    </message>
    <message>
        <source>Save(&amp;S)...</source>
        <translation>保存(&amp;S)...</translation>
    </message>
    <message>
        <source>Save changes in project file</source>
        <translation>将修改保存到工程文件</translation>
    </message>
    <message>
        <source>Ctrl+S</source>
        <translation>Ctrl+S</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Close current working project</source>
        <translation>关闭当前工程</translation>
    </message>
    <message>
        <source>Ctrl+W</source>
        <translation>Ctrl+W</translation>
    </message>
    <message>
        <source>No active project</source>
        <translation>没有活动的工程</translation>
    </message>
    <message>
        <source>Copy Keyframe</source>
        <translation>复制关键帧</translation>
    </message>
    <message>
        <source>Copy selected keyframe in timeline</source>
        <translation>复制时间线中选中的关键帧</translation>
    </message>
    <message>
        <source>Ctrl+C</source>
        <translation>Ctrl+C</translation>
    </message>
    <message>
        <source>Paste Keyframe</source>
        <translation>粘贴关键帧</translation>
    </message>
    <message>
        <source>Paste keyframe right at the playhead</source>
        <translation>在播放头处粘贴关键帧</translation>
    </message>
    <message>
        <source>Ctrl+V</source>
        <translation>Ctrl+V</translation>
    </message>
    <message>
        <source>Delete Keyframe</source>
        <translation>删除关键帧</translation>
    </message>
    <message>
        <source>Delete selected keyframe from timeline</source>
        <translation>从时间线删除选中的关键帧</translation>
    </message>
    <message>
        <source>Del</source>
        <translation>Del</translation>
    </message>
    <message>
        <source>Add Keyframe</source>
        <translation>添加关键帧</translation>
    </message>
    <message>
        <source>Add keyframe right at the playhead</source>
        <translation>在播放头处添加关键帧</translation>
    </message>
    <message>
        <source>Ctrl+K</source>
        <translation>Ctrl+K</translation>
    </message>
    <message>
        <source>Jump to Trim Start</source>
        <translation>跳到剪辑起点</translation>
    </message>
    <message>
        <source>Jump to the beginning of trim range</source>
        <translation>跳到剪辑范围的起点</translation>
    </message>
    <message>
        <source>[</source>
        <translation>[</translation>
    </message>
    <message>
        <source>Jump to Trim End</source>
        <translation>跳到剪辑终点</translation>
    </message>
    <message>
        <source>Jump to the end of trim range</source>
        <translation>跳到剪辑范围的终点</translation>
    </message>
    <message>
        <source>]</source>
        <translation>]</translation>
    </message>
    <message>
        <source>Mark as Trim Start</source>
        <translation>标记为剪辑起点</translation>
    </message>
    <message>
        <source>Mark as the beginning of trim range</source>
        <translation>标记为剪辑范围的起点</translation>
    </message>
    <message>
        <source>Ctrl+[</source>
        <translation>Ctrl+[</translation>
    </message>
    <message>
        <source>Mark as Trim End</source>
        <translation>标记为剪辑终点</translation>
    </message>
    <message>
        <source>Mark as the end of trim range</source>
        <translation>标记为剪辑范围的终点</translation>
    </message>
    <message>
        <source>Ctrl+]</source>
        <translation>Ctrl+]</translation>
    </message>
    <message>
        <source>Zoom In</source>
        <translation>放大</translation>
    </message>
    <message>
        <source>Ctrl+=</source>
        <translation>Ctrl+=</translation>
    </message>
    <message>
        <source>Zoom Out</source>
        <translation>缩小</translation>
    </message>
    <message>
        <source>Ctrl+-</source>
        <translation>Ctrl+-</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Take snapshot to save as file</source>
        <translation>截图并保存为文件</translation>
    </message>
    <message>
        <source>Ctrl+T</source>
        <translation>Ctrl+T</translation>
    </message>
    <message>
        <source>Recording Tutorial</source>
        <translation>拍摄教程</translation>
    </message>
    <message>
        <source>Learn more about how to record creative content with Studio</source>
        <translation>了解如何用 Studio 拍摄创意内容</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>全部清除</translation>
    </message>
    <message>
        <source>clear all keyframes and transitions</source>
        <translation>清除所有关键帧和转场</translation>
    </message>
    <message>
        <source>File(&amp;F)</source>
        <translation>文件(&amp;F)</translation>
    </message>
    <message>
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Languages</source>
        <translation>语言</translation>
    </message>
    <message>
        <source>Help(&amp;H)</source>
        <translation>帮助(&amp;H)</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Edit(&amp;E)</source>
        <translation>编辑(&amp;E)</translation>
    </message>
    <message>
        <source>Velmora Studio for ARC X</source>
        <translation>Velmora Studio for ARC X</translation>
    </message>
    <message>
        <source>Files and projects</source>
        <translation>文件和工程</translation>
    </message>
</context>
<context>
    <name>aboutStudio</name>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Velmora Studio for ARC X</source>
        <translation>Velmora Studio for ARC X</translation>
    </message>
    <message>
        <source>Copyright © Velmora. All rights reserved.</source>
        <translation>版权所有 © Velmora。保留所有权利。</translation>
    </message>
</context>
<context>
    <name>aspectRatioDialog</name>
    <message>
        <source>Customize Aspect Ratio</source>
        <translation>自定义画面比例</translation>
    </message>
    <message>
        <source>Please enter aspect ratio in pixels</source>
        <translation>请输入以像素为单位的画面比例</translation>
    </message>
    <message>
        <source>Target Width:</source>
        <translation>目标宽度：</translation>
    </message>
    <message>
        <source>Pixels</source>
        <translation>像素</translation>
    </message>
    <message>
        <source>Target Height:</source>
        <translation>目标高度：</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>codecSettingDialog</name>
    <message>
        <source>Settings</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Media Codec</source>
        <translation>媒体编解码</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>其他</translation>
    </message>
    <message>
        <source>Exporter Codec</source>
        <translation>导出编解码</translation>
    </message>
    <message>
        <source>Use Hardware Decoder</source>
        <translation>使用硬件解码</translation>
    </message>
    <message>
        <source>Use Hardware Encoder</source>
        <translation>使用硬件编码</translation>
    </message>
    <message>
        <source>Enable CUDA accelleration on Windows</source>
        <translation>在 Windows 上启用 CUDA 加速</translation>
    </message>
    <message>
        <source>Player Codec</source>
        <translation>播放器编解码</translation>
    </message>
    <message>
        <source>Note: Use hardware accelleration may improve your experience</source>
        <translation>提示：使用硬件加速可以改善使用体验</translation>
    </message>
    <message>
        <source>Exporter </source>
        <translation>导出 </translation>
    </message>
    <message>
        <source>Max Task Thread:</source>
        <translation>最大任务线程数：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Note: increase task thread on powerful PC can utilize hardware resources at the most.</source>
        <translation>提示：在性能强的电脑上增加任务线程数可以充分利用硬件资源。</translation>
    </message>
</context>
<context>
    <name>exportImage</name>
    <message>
        <source>Image Exporting</source>
        <translation>图片导出</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>分辨率：</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>File Path:</source>
        <translation>文件路径：</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>浏览...</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>exportInBatch</name>
    <message>
        <source>Batch Exporting Settings</source>
        <translation>批量导出设置</translation>
    </message>
    <message>
        <source>Panoramic Videos</source>
        <translation>全景视频</translation>
    </message>
    <message>
        <source>Panoramic Images</source>
        <translation>全景图片</translation>
    </message>
    <message>
        <source>Target Resolution:</source>
        <translation>目标分辨率：</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Bitrate(MB):</source>
        <translation>码率(MB)：</translation>
    </message>
    <message>
        <source>Process:</source>
        <translation>处理：</translation>
    </message>
    <message>
        <source>Gyroscope Stabilization</source>
        <translation>陀螺仪防抖</translation>
    </message>
    <message>
        <source>Lock Direction</source>
        <translation>锁定方向</translation>
    </message>
    <message>
        <source>Use Bottom Watermark</source>
        <translation>使用底部水印</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>更换...</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Suggestion: prefer 500x500, png format</source>
        <translation>建议：500x500 的 PNG 图片</translation>
    </message>
    <message>
        <source>Destination Directory:</source>
        <translation>目标目录：</translation>
    </message>
    <message>
        <source>4K</source>
        <translation>4K</translation>
    </message>
    <message>
        <source>3K</source>
        <translation>3K</translation>
    </message>
    <message>
        <source>2K</source>
        <translation>2K</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>exportTask</name>
    <message>
        <source>Export Tasks</source>
        <translation>导出任务</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清除</translation>
    </message>
    <message>
        <source>0/0</source>
        <translation>0/0</translation>
    </message>
    <message>
        <source>0.0KB</source>
        <translation>0.0KB</translation>
    </message>
    <message>
        <source>0.00%</source>
        <translation>0.00%</translation>
    </message>
</context>
<context>
    <name>exportVideo</name>
    <message>
        <source>Video Exporting</source>
        <translation>视频导出</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>分辨率：</translation>
    </message>
    <message>
        <source>X</source>
        <translation>X</translation>
    </message>
    <message>
        <source>Bitrate(MB):</source>
        <translation>码率(MB)：</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>File Path:</source>
        <translation>文件路径：</translation>
    </message>
    <message>
        <source>Browse...</source>
        <translation>浏览...</translation>
    </message>
    <message>
        <source>Expect Size:</source>
        <translation>预计大小：</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>placeholder</name>
    <message>
        <source>Drag&amp;Drop 360 degree video/picture here
Support mp4, mp3, velp, velv</source>
        <translation>将 360 度视频或图片拖放到这里
支持 mp4、mp3、velp、velv</translation>
    </message>
</context>
<context>
    <name>propertiesDialog</name>
    <message>
        <source>File Properties</source>
        <translation>文件属性</translation>
    </message>
    <message>
        <source>File Name:</source>
        <translation>文件名：</translation>
    </message>
    <message>
        <source>File Size:</source>
        <translation>文件大小：</translation>
    </message>
    <message>
        <source>Firmware:</source>
        <translation>固件：</translation>
    </message>
    <message>
        <source>Resolution:</source>
        <translation>分辨率：</translation>
    </message>
    <message>
        <source>Camera:</source>
        <translation>相机：</translation>
    </message>
    <message>
        <source>Frame Rate:</source>
        <translation>帧率：</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>S.N.:</source>
        <translation>序列号：</translation>
    </message>
    <message>
        <source>Bitrate:</source>
        <translation>码率：</translation>
    </message>
    <message>
        <source>Creation:</source>
        <translation>创建时间：</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>studio::BatchExportDialog</name>
    <message>
        <source>Original Bitrate</source>
        <translation>原始码率</translation>
    </message>
    <message>
        <source>Superb(150Mbps)</source>
        <translation>极佳(150Mbps)</translation>
    </message>
    <message>
        <source>Medium(75Mbps)</source>
        <translation>中等(75Mbps)</translation>
    </message>
    <message>
        <source>Low Quality(30Mbps)</source>
        <translation>低质量(30Mbps)</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Original</source>
        <translation>原始</translation>
    </message>
    <message>
        <source>4K</source>
        <translation>4K</translation>
    </message>
    <message>
        <source>3K</source>
        <translation>3K</translation>
    </message>
    <message>
        <source>Bottom logo will only apply on jpeg file. Raw file won&apos;t be affected!</source>
        <translation>底部标志只会加到 JPEG 文件上，RAW 文件不受影响！</translation>
    </message>
    <message>
        <source>Select Logo Image</source>
        <translation>选择标志图片</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg)</source>
        <translation>图片 (*.png *.jpg)</translation>
    </message>
    <message>
        <source>Select Save Destination</source>
        <translation>选择保存位置</translation>
    </message>
    <message>
        <source>Custom video resolution can&apos;t be empty!</source>
        <translation>自定义视频分辨率不能为空！</translation>
    </message>
    <message>
        <source>Width and height should be divisble by 8!</source>
        <translation>宽和高必须能被 8 整除！</translation>
    </message>
    <message>
        <source>Custom video bitrate can&apos;t be empty!</source>
        <translation>自定义视频码率不能为空！</translation>
    </message>
    <message>
        <source>Custom image resolution can&apos;t be empty!</source>
        <translation>自定义图片分辨率不能为空！</translation>
    </message>
    <message>
        <source>Destination directory can&apos;t be empty!</source>
        <translation>目标目录不能为空！</translation>
    </message>
</context>
<context>
    <name>studio::CalibDock</name>
    <message>
        <source>Stitching Optimization</source>
        <translation>拼接优化</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
</context>
<context>
    <name>studio::CodecSettingDialog</name>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Do not support 4K hardware decoding for player.</source>
        <translation>播放器不支持 4K 硬件解码。</translation>
    </message>
    <message>
        <source>Do not support 4K hardware decoding for exporter.</source>
        <translation>导出不支持 4K 硬件解码。</translation>
    </message>
    <message>
        <source>Do not support 4K hardware encoding for exporter.</source>
        <translation>导出不支持 4K 硬件编码。</translation>
    </message>
</context>
<context>
    <name>studio::CustomMessageBox</name>
    <message>
        <source>NoButton</source>
        <translation>无按钮</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Save</source>
        <translation>保存</translation>
    </message>
    <message>
        <source>Save All</source>
        <translation>全部保存</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation>全部是</translation>
    </message>
    <message>
        <source>No</source>
        <translation>否</translation>
    </message>
    <message>
        <source>No to All</source>
        <translation>全部否</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Discard</source>
        <translation>放弃</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>RestoreDefaults</source>
        <translation>恢复默认</translation>
    </message>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>studio::CustomRatioDialog</name>
    <message>
        <source>Width or height is empty!</source>
        <translation>宽度或高度为空！</translation>
    </message>
    <message>
        <source>Width and height should be at least 100 pixels.</source>
        <translation>宽和高至少为 100 像素。</translation>
    </message>
    <message>
        <source>Width should be divisible by 16,
Height should be divisble by 8.</source>
        <translation>宽度必须能被 16 整除，
高度必须能被 8 整除。</translation>
    </message>
</context>
<context>
    <name>studio::ExportTasksList</name>
    <message>
        <source>the destination folder is read-only (%1)</source>
        <translation>目标文件夹是只读的（%1）</translation>
    </message>
    <message>
        <source>there is no space left on the disk (%1)</source>
        <translation>磁盘空间已满（%1）</translation>
    </message>
    <message>
        <source>there is no permission to write there (%1)</source>
        <translation>没有写入该位置的权限（%1）</translation>
    </message>
    <message>
        <source>the destination folder is gone (%1)</source>
        <translation>目标文件夹已不存在（%1）</translation>
    </message>
    <message>
        <source>Export Tasks</source>
        <translation>导出任务</translation>
    </message>
    <message>
        <source>File Name</source>
        <translation>文件名</translation>
    </message>
    <message>
        <source>File Size</source>
        <translation>文件大小</translation>
    </message>
    <message>
        <source>Status</source>
        <translation>状态</translation>
    </message>
    <message>
        <source>Operation</source>
        <translation>操作</translation>
    </message>
    <message>
        <source>&lt;b&gt;Source:&lt;/b&gt; %1&lt;br/&gt;&lt;b&gt;Resolution:&lt;/b&gt; %2&lt;br/&gt;&lt;b&gt;Bitrate:&lt;/b&gt; %3Mbps&lt;br/&gt;&lt;b&gt;Duration:&lt;/b&gt; %4&lt;br/&gt;&lt;b&gt;Start Time:&lt;/b&gt; %5</source>
        <translation>&lt;b&gt;源文件：&lt;/b&gt;%1&lt;br/&gt;&lt;b&gt;分辨率：&lt;/b&gt;%2&lt;br/&gt;&lt;b&gt;码率：&lt;/b&gt;%3Mbps&lt;br/&gt;&lt;b&gt;时长：&lt;/b&gt;%4&lt;br/&gt;&lt;b&gt;开始时间：&lt;/b&gt;%5</translation>
    </message>
    <message>
        <source>queuing</source>
        <translation>排队中</translation>
    </message>
    <message>
        <source>Exporting</source>
        <translation>导出中</translation>
    </message>
    <message>
        <source>Finished</source>
        <translation>已完成</translation>
    </message>
    <message>
        <source>Succeed</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>The task is not finished yet, are you sure you want to cancel?</source>
        <translation>任务尚未完成，确定要取消吗？</translation>
    </message>
    <message>
        <source>0.0KB</source>
        <translation>0.0KB</translation>
    </message>
</context>
<context>
    <name>studio::FootageListPanel</name>
    <message>
        <source>Expand or collapse panel</source>
        <translation>展开或收起面板</translation>
    </message>
    <message>
        <source>Footages</source>
        <translation>素材</translation>
    </message>
    <message>
        <source>Thumbnail Mode</source>
        <translation>缩略图模式</translation>
    </message>
    <message>
        <source>List Mode</source>
        <translation>列表模式</translation>
    </message>
    <message>
        <source>Delete Footage</source>
        <translation>删除素材</translation>
    </message>
</context>
<context>
    <name>studio::FootageListWidget</name>
    <message>
        <source>Remove</source>
        <translation>移除</translation>
    </message>
    <message>
        <source>File Properties</source>
        <translation>文件属性</translation>
    </message>
    <message>
        <source>Batch Export</source>
        <translation>批量导出</translation>
    </message>
    <message>
        <source>Start Export</source>
        <translation>开始导出</translation>
    </message>
    <message>
        <source>Revel in Shell</source>
        <translation>在文件管理器中显示</translation>
    </message>
    <message>
        <source>Clear All</source>
        <translation>全部清除</translation>
    </message>
    <message>
        <source>The file doesn&apos;t exist in file system!</source>
        <translation>文件系统中不存在该文件！</translation>
    </message>
</context>
<context>
    <name>studio::GLTestWidget</name>
    <message>
        <source>This program requires OpenGL version 3.3
with the framebuffer object extension.
Please upgrade your graphic card driver!</source>
        <translation>本程序需要 OpenGL 3.3
及帧缓冲对象扩展。
请升级显卡驱动！</translation>
    </message>
</context>
<context>
    <name>studio::ImageExportDialog</name>
    <message>
        <source>Select Save Destination</source>
        <translation>选择保存位置</translation>
    </message>
    <message>
        <source>The file alreay exists, continue to overwrite?</source>
        <translation>文件已存在，是否覆盖？</translation>
    </message>
    <message>
        <source>Failed to create destination folder,
please make sure you have right to access!</source>
        <translation>无法创建目标文件夹，
请确认您有访问权限！</translation>
    </message>
    <message>
        <source>Image Export Settings</source>
        <translation>图片导出设置</translation>
    </message>
    <message>
        <source>File name or path can&apos;t be empty!</source>
        <translation>文件名或路径不能为空！</translation>
    </message>
    <message>
        <source>Target resolution is invalid!</source>
        <translation>目标分辨率无效！</translation>
    </message>
</context>
<context>
    <name>studio::ImportProgressDialog</name>
    <message>
        <source>Processing</source>
        <translation>处理中</translation>
    </message>
</context>
<context>
    <name>studio::KeyFrameSettingsDock</name>
    <message>
        <source>Delete</source>
        <translation>删除</translation>
    </message>
    <message>
        <source>Delete selected keyframe</source>
        <translation>删除选中的关键帧</translation>
    </message>
    <message>
        <source>Timestamp:</source>
        <translation>时间点：</translation>
    </message>
    <message>
        <source>Pan Angle:</source>
        <translation>水平角：</translation>
    </message>
    <message>
        <source>Tilt Angle:</source>
        <translation>俯仰角：</translation>
    </message>
    <message>
        <source>Fov:</source>
        <translation>视场角：</translation>
    </message>
    <message>
        <source>Distance:</source>
        <translation>距离：</translation>
    </message>
    <message>
        <source>Smooth Dissolve</source>
        <translation>平滑溶解</translation>
    </message>
    <message>
        <source>Slip-In Fade-Out</source>
        <translation>滑入淡出</translation>
    </message>
    <message>
        <source>Fade-In Slip-Out</source>
        <translation>淡入滑出</translation>
    </message>
    <message>
        <source>Slip-In Slip-Out</source>
        <translation>滑入滑出</translation>
    </message>
    <message>
        <source>Fade-In Fade-Out</source>
        <translation>淡入淡出</translation>
    </message>
    <message>
        <source>None</source>
        <translation>无</translation>
    </message>
    <message>
        <source>Key Frame</source>
        <translation>关键帧</translation>
    </message>
    <message>
        <source>Transitions</source>
        <translation>转场</translation>
    </message>
    <message>
        <source>Keyframes should be in the trim range and one time point can only have one keyframe!</source>
        <translation>关键帧必须在剪辑范围内，且同一时间点只能有一个关键帧！</translation>
    </message>
</context>
<context>
    <name>studio::LogoDock</name>
    <message>
        <source>Use Bottom Logo</source>
        <translation>使用底部标志</translation>
    </message>
    <message>
        <source>Change...</source>
        <translation>更换...</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Suggestion: use 500x500 with PNG format is better</source>
        <translation>建议使用 500x500 的 PNG 图片</translation>
    </message>
    <message>
        <source>Select Logo Image</source>
        <translation>选择标志图片</translation>
    </message>
    <message>
        <source>Images (*.png *.jpg)</source>
        <translation>图片 (*.png *.jpg)</translation>
    </message>
</context>
<context>
    <name>studio::PlayerCanvas</name>
    <message>
        <source>Failed to load the file since it&apos;s corrupted.</source>
        <translation>文件已损坏，无法加载。</translation>
    </message>
</context>
<context>
    <name>studio::PlayerSwitcher</name>
    <message>
        <source>Asteroid</source>
        <translation>小行星</translation>
    </message>
    <message>
        <source>Crystal View</source>
        <translation>水晶球</translation>
    </message>
    <message>
        <source>Fisheye</source>
        <translation>鱼眼</translation>
    </message>
    <message>
        <source>Perspective</source>
        <translation>透视</translation>
    </message>
    <message>
        <source>Equirectangular</source>
        <translation>等距柱状投影</translation>
    </message>
    <message>
        <source>fov:</source>
        <translation>视场角：</translation>
    </message>
    <message>
        <source>distance:</source>
        <translation>距离：</translation>
    </message>
    <message>
        <source>Pano Mode</source>
        <translation>全景模式</translation>
    </message>
    <message>
        <source>Capture Mode</source>
        <translation>取景模式</translation>
    </message>
    <message>
        <source>Switch Projection</source>
        <translation>切换投影</translation>
    </message>
    <message>
        <source>Screen capture doesn&apos;t support images, bullet time videos and non panoramic videos</source>
        <translation>取景模式不支持图片、子弹时间视频和非全景视频</translation>
    </message>
</context>
<context>
    <name>studio::PlayerToolBar</name>
    <message>
        <source>Ratio 1:1</source>
        <translation>比例 1:1</translation>
    </message>
    <message>
        <source>Ratio 4:3</source>
        <translation>比例 4:3</translation>
    </message>
    <message>
        <source>Ratio 9:16</source>
        <translation>比例 9:16</translation>
    </message>
    <message>
        <source>Ratio 16:9</source>
        <translation>比例 16:9</translation>
    </message>
    <message>
        <source>Ratio 2.35:1</source>
        <translation>比例 2.35:1</translation>
    </message>
    <message>
        <source>Mark as key frame</source>
        <translation>标记为关键帧</translation>
    </message>
    <message>
        <source>Trim left</source>
        <translation>剪辑起点</translation>
    </message>
    <message>
        <source>Trim begin position</source>
        <translation>剪辑开始位置</translation>
    </message>
    <message>
        <source>Play or pause</source>
        <translation>播放或暂停</translation>
    </message>
    <message>
        <source>Trim end position</source>
        <translation>剪辑结束位置</translation>
    </message>
    <message>
        <source>Trim right</source>
        <translation>剪辑终点</translation>
    </message>
    <message>
        <source>Take snapshot</source>
        <translation>截图</translation>
    </message>
    <message>
        <source>Aspect Ratio</source>
        <translation>画面比例</translation>
    </message>
    <message>
        <source>Play volume</source>
        <translation>播放音量</translation>
    </message>
    <message>
        <source>Full screen</source>
        <translation>全屏</translation>
    </message>
    <message>
        <source>Custom Ratio...</source>
        <translation>自定义比例...</translation>
    </message>
</context>
<context>
    <name>studio::PropertiesDialog</name>
    <message>
        <source>Unknown</source>
        <translation>未知</translation>
    </message>
</context>
<context>
    <name>studio::RunnableExporter</name>
    <message>
        <source>Failed to save!</source>
        <translation>保存失败！</translation>
    </message>
    <message>
        <source>Unsupported projection layout</source>
        <translation>不支持的投影布局</translation>
    </message>
    <message>
        <source>The camera data of %1 is damaged; it cannot be exported.</source>
        <translation>%1 的相机数据已损坏，无法导出。</translation>
    </message>
    <message>
        <source>failed to create blender</source>
        <translation>无法创建融合器</translation>
    </message>
    <message>
        <source>Failed to read raw image!</source>
        <translation>无法读取 RAW 图片！</translation>
    </message>
    <message>
        <source>The file is exported already or extra metadata is missing</source>
        <translation>文件已导出过，或缺少附加元数据</translation>
    </message>
    <message>
        <source>Failed to stitch!</source>
        <translation>拼接失败！</translation>
    </message>
    <message>
        <source>Memory ran out: the export stopped and nothing was saved.</source>
        <translation>内存不足：导出已停止，未保存任何文件。</translation>
    </message>
</context>
<context>
    <name>studio::StitchingDock</name>
    <message>
        <source>Horizontal VR180 3D(LR)</source>
        <translation>水平 VR180 3D(左右)</translation>
    </message>
    <message>
        <source>Horizontal VR180 3D(RL)</source>
        <translation>水平 VR180 3D(右左)</translation>
    </message>
    <message>
        <source>Vertical VR180 3D(LR)</source>
        <translation>垂直 VR180 3D(左右)</translation>
    </message>
    <message>
        <source>Vertical VR180 3D(RL)</source>
        <translation>垂直 VR180 3D(右左)</translation>
    </message>
    <message>
        <source>VR360 3D(LR)</source>
        <translation>VR360 3D(左右)</translation>
    </message>
    <message>
        <source>VR360 3D(RL)</source>
        <translation>VR360 3D(右左)</translation>
    </message>
    <message>
        <source>Stabilization</source>
        <translation>防抖</translation>
    </message>
    <message>
        <source>Use Steadylock</source>
        <translation>使用稳定锁定</translation>
    </message>
    <message>
        <source>Enable stabilization can improve 
visual quality for videos and images</source>
        <translation>开启防抖可以提升
视频和图片的画面质量</translation>
    </message>
    <message>
        <source>Directional Stabilization</source>
        <translation>方向锁定防抖</translation>
    </message>
    <message>
        <source>Stitching</source>
        <translation>拼接</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>普通</translation>
    </message>
    <message>
        <source>Waterproof Case</source>
        <translation>防水壳</translation>
    </message>
    <message>
        <source>Diving Shell(Under water)</source>
        <translation>潜水壳(水下)</translation>
    </message>
    <message>
        <source>Diving Shell(Above water)</source>
        <translation>潜水壳(水上)</translation>
    </message>
    <message>
        <source>Stitching does not apply: the file has no lens data.</source>
        <translation>不适用拼接：该文件没有镜头数据。</translation>
    </message>
    <message>
        <source>Projection Type</source>
        <translation>投影方式</translation>
    </message>
    <message>
        <source>Use steadylock</source>
        <translation>使用稳定锁定</translation>
    </message>
    <message>
        <source>Automatic horizontal correction</source>
        <translation>自动水平校正</translation>
    </message>
    <message>
        <source>Use gyroscopic stabilization</source>
        <translation>使用陀螺仪防抖</translation>
    </message>
</context>
<context>
    <name>studio::StitchingPreferencePanel</name>
    <message>
        <source>Collapse or expand</source>
        <translation>收起或展开</translation>
    </message>
    <message>
        <source>Application</source>
        <translation>应用</translation>
    </message>
    <message>
        <source>Calibration</source>
        <translation>校准</translation>
    </message>
    <message>
        <source>Logo Settings</source>
        <translation>标志设置</translation>
    </message>
</context>
<context>
    <name>studio::TimelinePanel</name>
    <message>
        <source>Composition</source>
        <translation>合成</translation>
    </message>
</context>
<context>
    <name>studio::TimelineTracksModel</name>
    <message>
        <source>Video Track</source>
        <translation>视频轨</translation>
    </message>
    <message>
        <source>Audio Track</source>
        <translation>音频轨</translation>
    </message>
</context>
<context>
    <name>studio::TimelineZoomer</name>
    <message>
        <source>Zoom out timeline</source>
        <translation>缩小时间线</translation>
    </message>
    <message>
        <source>Zoom in timeline</source>
        <translation>放大时间线</translation>
    </message>
</context>
<context>
    <name>studio::VelmoraStudio</name>
    <message>
        <source>The snapshot could not be saved to %1: %2</source>
        <translation>无法将快照保存到 %1：%2</translation>
    </message>
    <message>
        <source>The snapshot could not be saved to %1.</source>
        <translation>无法将快照保存到 %1。</translation>
    </message>
    <message>
        <source>the calibration stopped with an error</source>
        <translation>标定因错误而中止</translation>
    </message>
    <message>
        <source>Lens calibration failed, the offset is unchanged.
Reason: %1.</source>
        <translation>镜头标定失败，偏移保持不变。
原因：%1。</translation>
    </message>
    <message>
        <source>Lens calibration applied.</source>
        <translation>镜头标定已应用。</translation>
    </message>
    <message>
        <source>Lens calibration reset.</source>
        <translation>镜头标定已重置。</translation>
    </message>
    <message>
        <source>The log folder could not be opened, it is at:
%1</source>
        <translation>无法打开日志文件夹，它位于：
%1</translation>
    </message>
    <message>
        <source>This page has no web address yet. Set an https address as &quot;%1&quot; in the settings file &quot;%2&quot;.</source>
        <translation>此页面尚未设置网址。请在设置文件“%2”中将 https 网址设为“%1”。</translation>
    </message>
    <message>
        <source>Ready</source>
        <translation>就绪</translation>
    </message>
    <message>
        <source>Export footages</source>
        <translation>导出素材</translation>
    </message>
    <message>
        <source>The file doesn&apos;t exist in file system!</source>
        <translation>文件系统中不存在该文件！</translation>
    </message>
    <message>
        <source>Open Files</source>
        <translation>打开文件</translation>
    </message>
    <message>
        <source>Media Files (*.velv *.mp4 *.velp *.jpg *.dng *.velprj)</source>
        <translation>媒体文件 (*.velv *.mp4 *.velp *.jpg *.dng *.velprj)</translation>
    </message>
    <message>
        <source>The file is deleted or moved!</source>
        <translation>文件已被删除或移动！</translation>
    </message>
    <message>
        <source>%1 footage(s) imported, %2 footage(s) ignored</source>
        <translation>已导入 %1 个素材，忽略 %2 个素材</translation>
    </message>
    <message>
        <source>%1 cannot be read: permission denied.</source>
        <translation>无法读取 %1：没有权限。</translation>
    </message>
    <message>
        <source>%1 is one lens of a recording; the other lens&apos;s file %2 is missing.</source>
        <translation>%1 是一段录像的一个镜头文件；另一个镜头的文件 %2 缺失。</translation>
    </message>
    <message>
        <source>The motion data of %1 is damaged; it is shown without stabilization.</source>
        <translation>%1 的运动数据已损坏，将以不防抖的方式显示。</translation>
    </message>
    <message>
        <source>The camera data of %1 is damaged; it is shown unstitched and cannot be exported.</source>
        <translation>%1 的相机数据已损坏，将以未拼接的方式显示，且无法导出。</translation>
    </message>
    <message>
        <source>%1 is from a camera this version does not know; it is shown unstitched and cannot be exported.</source>
        <translation>%1 来自当前版本无法识别的相机，将以未拼接的方式显示，且无法导出。</translation>
    </message>
    <message>
        <source>%1 has no lens data; it is shown unstitched and cannot be exported.</source>
        <translation>%1 没有镜头数据，将以未拼接的方式显示，且无法导出。</translation>
    </message>
    <message>
        <source>%1 has no camera data: shown unstitched, cannot be exported.</source>
        <translation>%1 没有相机数据：以未拼接的方式显示，无法导出。</translation>
    </message>
    <message>
        <source>The motion data of %1 is damaged from %2; that stretch is not stabilized.</source>
        <translation>%1 的运动数据在 %2 处已损坏；这一段不防抖。</translation>
    </message>
    <message>
        <source>Loading files...(1/%1)</source>
        <translation>正在加载文件...(1/%1)</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Invalid project file: %1</source>
        <translation>无效的工程文件：%1</translation>
    </message>
    <message>
        <source>Detected temporary project file.
Do you want to restore?</source>
        <translation>检测到临时工程文件。
是否恢复？</translation>
    </message>
    <message>
        <source>Loading file...(%1/%2)</source>
        <translation>正在加载文件...(%1/%2)</translation>
    </message>
    <message>
        <source>Invalid projects or media files are ignored.</source>
        <translation>已忽略无效的工程或媒体文件。</translation>
    </message>
    <message>
        <source>%1 has no lens data and is shown unstitched.</source>
        <translation>%1 没有镜头数据，按未拼接画面显示。</translation>
    </message>
    <message>
        <source>No active project</source>
        <translation>没有活动的工程</translation>
    </message>
    <message>
        <source>%1 file(s) failed to open</source>
        <translation>%1 个文件打开失败</translation>
    </message>
    <message>
        <source>Memory ran out: the preview of %1 could not be shown.</source>
        <translation>内存不足：无法显示 %1 的预览。</translation>
    </message>
    <message>
        <source>Failed to save project for %1</source>
        <translation>无法保存 %1 的工程</translation>
    </message>
    <message>
        <source>%1 saved</source>
        <translation>%1 已保存</translation>
    </message>
    <message>
        <source>The changes you made hasn&apos;t been saved.
Do you want to save your changes?</source>
        <translation>您的修改尚未保存。
是否保存修改？</translation>
    </message>
    <message>
        <source>Can&apos;t connect to server, please check network configuration.</source>
        <translation>无法连接服务器，请检查网络设置。</translation>
    </message>
    <message>
        <source>Connection timeout, please check your network configuration.</source>
        <translation>连接超时，请检查网络设置。</translation>
    </message>
    <message>
        <source>Unknown network error, please try again in later.</source>
        <translation>未知网络错误，请稍后再试。</translation>
    </message>
    <message>
        <source>No updates available right now!</source>
        <translation>目前没有可用的更新！</translation>
    </message>
    <message>
        <source>You must restart Velmora Studio to switch to the new language.
Do you want to restart now?</source>
        <translation>切换到新语言需要重新启动 Velmora Studio。
是否立即重启？</translation>
    </message>
    <message>
        <source>Key frames should not locate at the same time point!</source>
        <translation>关键帧不能位于同一时间点！</translation>
    </message>
    <message>
        <source>Key frames should be located in the trim range!</source>
        <translation>关键帧必须位于剪辑范围内！</translation>
    </message>
    <message>
        <source>No keyframe has been selected.</source>
        <translation>没有选中关键帧。</translation>
    </message>
    <message>
        <source>Transition can&apos;t be cloned!</source>
        <translation>转场不能复制！</translation>
    </message>
    <message>
        <source>Key frames should be pasted in the range of trimmers!</source>
        <translation>关键帧必须粘贴在剪辑范围内！</translation>
    </message>
    <message>
        <source>Please select the key frame you want to delete!</source>
        <translation>请选择要删除的关键帧！</translation>
    </message>
    <message>
        <source>Transition can&apos;t be deleted manually!</source>
        <translation>转场不能手动删除！</translation>
    </message>
    <message>
        <source>No keyframes need to be cleared!</source>
        <translation>没有需要清除的关键帧！</translation>
    </message>
    <message>
        <source>Are you sure to clear all keyframes?</source>
        <translation>确定要清除所有关键帧吗？</translation>
    </message>
    <message>
        <source>Trimmer range should contain all keyframes!</source>
        <translation>剪辑范围必须包含所有关键帧！</translation>
    </message>
    <message>
        <source>Start trimmer should be larger than end trimmer!</source>
        <translation>剪辑起点必须早于剪辑终点！</translation>
    </message>
    <message>
        <source>Save Screenshot</source>
        <translation>保存截图</translation>
    </message>
    <message>
        <source>Images (*.jpg)</source>
        <translation>图片 (*.jpg)</translation>
    </message>
    <message>
        <source>Screen shot saved successfully</source>
        <translation>截图保存成功</translation>
    </message>
    <message>
        <source>Failed to save screen shot!</source>
        <translation>截图保存失败！</translation>
    </message>
    <message>
        <source>Calibrating the lenses...</source>
        <translation>正在校准镜头...</translation>
    </message>
    <message>
        <source>Lens calibration failed, the offset is unchanged.</source>
        <translation>镜头校准失败，镜头参数未改变。</translation>
    </message>
    <message>
        <source>No active footage choosed</source>
        <translation>没有选中的素材</translation>
    </message>
    <message>
        <source>No active footage choosed!</source>
        <translation>没有选中的素材！</translation>
    </message>
    <message>
        <source>This file doesn&apos;t support screen capture
 as its aspect ratio doesn&apos;t equal 2:1.</source>
        <translation>该文件的宽高比不是 2:1，
不支持取景导出。</translation>
    </message>
    <message>
        <source>This file can&apos;t be exported as it doesn&apos;t contain extra metadata!</source>
        <translation>该文件不含附加元数据，无法导出！</translation>
    </message>
    <message>
        <source>The task already exists! Do you want to export again?</source>
        <translation>该任务已存在！是否再次导出？</translation>
    </message>
    <message>
        <source>The files you selected can&apos;t be exported and they will be ignored!</source>
        <translation>所选文件无法导出，将被忽略！</translation>
    </message>
    <message>
        <source>Some files can&apos;t be exported and they will be ignored!</source>
        <translation>部分文件无法导出，将被忽略！</translation>
    </message>
    <message>
        <source>The project has incomplete running task.
Do you want to abort?</source>
        <translation>工程还有未完成的任务。
是否中止？</translation>
    </message>
    <message>
        <source>Yes</source>
        <translation>是</translation>
    </message>
    <message>
        <source>NO</source>
        <translation>否</translation>
    </message>
    <message>
        <source>The autosave copy %1 could not be read. The saved project is used instead.</source>
        <translation>无法读取自动保存副本 %1，将使用已保存的项目。</translation>
    </message>
    <message>
        <source>The autosave copy %1 could not be read and was kept as %2. The saved project is used instead.</source>
        <translation>无法读取自动保存副本 %1，已另存为 %2，将使用已保存的项目。</translation>
    </message>
    <message>
        <source>The project file %1 could not be read.</source>
        <translation>无法读取项目文件 %1。</translation>
    </message>
    <message>
        <source>The media file %1 of the project %2 doesn&apos;t exist.</source>
        <translation>项目 %2 的媒体文件 %1 不存在。</translation>
    </message>
    <message>
        <source>The project file %1 could not be read; the file opens without its edits.</source>
        <translation>无法读取项目文件 %1，文件将不带编辑内容打开。</translation>
    </message>
    <message>
        <source>Some values of the project file %1 could not be read and were reset.</source>
        <translation>项目文件 %1 中的部分数值无法读取，已被重置。</translation>
    </message>
    <message>
        <source>The damaged file was kept as %1.</source>
        <translation>损坏的文件已另存为 %1。</translation>
    </message>
    <message>
        <source>%1 is open in another instance of Velmora Studio as well. Edits saved in one are saved over by the other: keep it open in one of them only.</source>
        <translation>%1 也在另一个 Velmora Studio 实例中打开。一个实例保存的编辑会被另一个覆盖：请只在其中一个实例中打开它。</translation>
    </message>
    <message>
        <source>The autosave copy %1 could not be opened: %2
It is kept as it is; the saved project is used instead.</source>
        <translation>无法打开自动保存副本 %1：%2
它已原样保留；改用已保存的项目。</translation>
    </message>
    <message>
        <source>The autosave copy %1 was written by another version of the program. It is kept as it is; the saved project is used instead.</source>
        <translation>自动保存副本 %1 由另一版本的程序写入。它已原样保留；改用已保存的项目。</translation>
    </message>
    <message>
        <source>The project file %1 was written by another version of the program.
The file opens without its edits, and no save writes over that project.</source>
        <translation>项目文件 %1 由另一版本的程序写入。
文件将不带其编辑打开，任何保存都不会覆盖该项目。</translation>
    </message>
    <message>
        <source>The project file %1 could not be opened: %2
The file opens without its edits, and no save writes over that project.</source>
        <translation>无法打开项目文件 %1：%2
文件将不带其编辑打开，任何保存都不会覆盖该项目。</translation>
    </message>
    <message>
        <source>The settings could not be saved to %1: %2
Changes will be lost when the program closes.</source>
        <translation>无法将设置保存到 %1：%2
程序关闭后更改将丢失。</translation>
    </message>
    <message>
        <source>The edits of %1 could not be saved to its autosave copy %2: %3
They would be lost if the program ended now. Save the project to keep them.</source>
        <translation>%1 的编辑无法保存到其自动保存副本 %2：%3
如果程序此时结束，这些编辑将丢失。请保存项目以保留它们。</translation>
    </message>
    <message>
        <source>The autosave copy was made while the project file %1 could not be read, and holds none of the edits saved there. Restoring it keeps that project file aside.</source>
        <translation>此自动保存副本是在项目文件 %1 无法读取时生成的，不包含其中已保存的编辑。恢复时会将该项目文件另存保留。</translation>
    </message>
    <message>
        <source>The project file %1 could not be kept aside, so the autosave copy was not restored. The saved project is used.</source>
        <translation>项目文件 %1 无法另存保留，因此未恢复自动保存副本。将使用已保存的项目。</translation>
    </message>
    <message>
        <source>The project file %1 was kept as %2 before the autosave copy replaced its edits.</source>
        <translation>在自动保存副本替换其编辑之前，项目文件 %1 已保留为 %2。</translation>
    </message>
    <message>
        <source>%1 keyframes shared a frame with the one before and were moved to the next frame.</source>
        <translation>%1 个关键帧与前一个关键帧处于同一帧，已移至下一帧。</translation>
    </message>
    <message>
        <source>%1 keyframes lay outside the clip and were left out.</source>
        <translation>%1 个关键帧位于片段之外，已略去。</translation>
    </message>
    <message>
        <source>every autosave name holds a copy that is kept</source>
        <translation>所有自动保存名称都已被保留的副本占用</translation>
    </message>
    <message>
        <source>the project file could not be written</source>
        <translation>无法写入项目文件</translation>
    </message>
    <message>
        <source>The project of %1 could not be saved: %2
Discard the changes, or cancel to keep them.</source>
        <translation>无法保存 %1 的项目：%2
放弃更改，或取消以保留更改。</translation>
    </message>
</context>
<context>
    <name>studio::VideoExportSettings</name>
    <message>
        <source>Select Save Destination</source>
        <translation>选择保存位置</translation>
    </message>
    <message>
        <source>The file alreay exists, continue to overwrite?</source>
        <translation>文件已存在，是否覆盖？</translation>
    </message>
    <message>
        <source>Failed to create destination folder,
please make sure you have right to access!</source>
        <translation>无法创建目标文件夹，
请确认您有访问权限！</translation>
    </message>
    <message>
        <source>Video Export Settings</source>
        <translation>视频导出设置</translation>
    </message>
    <message>
        <source>Superb(150Mbps)</source>
        <translation>极佳(150Mbps)</translation>
    </message>
    <message>
        <source>Medium(75Mbps)</source>
        <translation>中等(75Mbps)</translation>
    </message>
    <message>
        <source>Low Quality(30Mbps)</source>
        <translation>低质量(30Mbps)</translation>
    </message>
    <message>
        <source>Customize</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>File name or path can&apos;t be empty!</source>
        <translation>文件名或路径不能为空！</translation>
    </message>
    <message>
        <source>Width and height should be divisble by 8!</source>
        <translation>宽和高必须能被 8 整除！</translation>
    </message>
    <message>
        <source>Custom bitrate shouldn&apos;t be empty!</source>
        <translation>自定义码率不能为空！</translation>
    </message>
    <message>
        <source>Export resolution is invalid!</source>
        <translation>导出分辨率无效！</translation>
    </message>
</context>
<context>
    <name>studio::VolumeControl</name>
    <message>
        <source>volume</source>
        <translation>音量</translation>
    </message>
</context>
<context>
    <name>studio::util::PathResolver</name>
    <message>
        <source>_screenshot</source>
        <translation>_截图</translation>
    </message>
</context>
<context>
    <name>updateNote</name>
    <message>
        <source>Updates Available</source>
        <translation>有可用更新</translation>
    </message>
    <message>
        <source>Check updates on startup</source>
        <translation>启动时检查更新</translation>
    </message>
    <message>
        <source>Current Version:</source>
        <translation>当前版本：</translation>
    </message>
    <message>
        <source>Latest Version:</source>
        <translation>最新版本：</translation>
    </message>
    <message>
        <source>Release Notes:</source>
        <translation>更新说明：</translation>
    </message>
    <message>
        <source>Later</source>
        <translation>稍后</translation>
    </message>
    <message>
        <source>Download</source>
        <translation>下载</translation>
    </message>
</context>
</TS>

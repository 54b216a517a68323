<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN" sourcelanguage="en">
<context>
    <name>GuideWindow</name>
    <message>
        <source>servoprog user guide</source>
        <translation>servoprog 用户指南</translation>
    </message>
    <message>
        <source>User guide</source>
        <translation>用户指南</translation>
    </message>
    <message>
        <source>Close</source>
        <translation>关闭</translation>
    </message>
    <message>
        <source>Closes the user guide (Escape)</source>
        <translation>关闭用户指南（Esc）</translation>
    </message>
    <message>
        <source>The user guide was not found</source>
        <translation>未找到用户指南</translation>
    </message>
    <message>
        <source>servoprog looked for it here:</source>
        <translation>servoprog 在以下位置查找过：</translation>
    </message>
    <message>
        <source>The package installs it as %1.</source>
        <translation>软件包将其安装为 %1。</translation>
    </message>
</context>
<context>
    <name>HistoryWindow</name>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>Servo</source>
        <translation>舵机</translation>
    </message>
    <message>
        <source>Lists the entries of one servo only, or of all</source>
        <translation>只列出一个舵机的条目，或列出全部</translation>
    </message>
    <message>
        <source>Time</source>
        <translation>时间</translation>
    </message>
    <message>
        <source>Command</source>
        <translation>命令</translation>
    </message>
    <message>
        <source>Result</source>
        <translation>结果</translation>
    </message>
    <message>
        <source>From</source>
        <translation>来源</translation>
    </message>
    <message>
        <source>History entries</source>
        <translation>历史条目</translation>
    </message>
    <message>
        <source>What was done to the servos, newest first; select an entry to compare its settings (Tab moves on)</source>
        <translation>对舵机所做的操作，最新的在前；选择一个条目以比较其设置（Tab 键继续）</translation>
    </message>
    <message>
        <source>Setting</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Before</source>
        <translation>之前</translation>
    </message>
    <message>
        <source>After</source>
        <translation>之后</translation>
    </message>
    <message>
        <source>Change</source>
        <translation>变化</translation>
    </message>
    <message>
        <source>Settings before and after</source>
        <translation>之前和之后的设置</translation>
    </message>
    <message>
        <source>The selected entry&apos;s settings before and after, the changed ones marked (Tab moves on)</source>
        <translation>所选条目之前和之后的设置，已更改的带有标记（Tab 键继续）</translation>
    </message>
    <message>
        <source>Load into editor</source>
        <translation>载入编辑器</translation>
    </message>
    <message>
        <source>Shows the settings from before this entry&apos;s change on the page; WRITE puts them on the servo (Escape closes this window)</source>
        <translation>在页面上显示此条目更改之前的设置；WRITE 将其写入舵机（Esc 关闭此窗口）</translation>
    </message>
    <message>
        <source>All servos</source>
        <translation>所有舵机</translation>
    </message>
    <message>
        <source>Entry %1: %2.</source>
        <translation>条目 %1：%2。</translation>
    </message>
    <message>
        <source>changed</source>
        <translation>已更改</translation>
    </message>
    <message>
        <source>Not loaded: %1</source>
        <translation>未载入：%1</translation>
    </message>
    <message>
        <source>The settings from before entry %1 are on the page: WRITE puts them on the servo.</source>
        <translation>条目 %1 之前的设置已显示在页面上：WRITE 将其写入舵机。</translation>
    </message>
</context>
<context>
    <name>SimulatorPanel</name>
    <message>
        <source>SP 850 (family 850)</source>
        <translation>SP 850（850 系列）</translation>
    </message>
    <message>
        <source>SP 855 (family 855)</source>
        <translation>SP 855（855 系列）</translation>
    </message>
    <message>
        <source>SP 760 (family 760, READ only)</source>
        <translation>SP 760（760 系列，仅 READ）</translation>
    </message>
    <message>
        <source>Family 855, other version (READ only)</source>
        <translation>855 系列，其他版本（仅 READ）</translation>
    </message>
    <message>
        <source>Unknown model (type 9)</source>
        <translation>未知型号（类型 9）</translation>
    </message>
    <message>
        <source>Simulator</source>
        <translation>模拟器</translation>
    </message>
    <message>
        <source>Plugs the simulated USB adapter in or out</source>
        <translation>插入或拔出模拟的 USB 适配器</translation>
    </message>
    <message>
        <source>Servo</source>
        <translation>舵机</translation>
    </message>
    <message>
        <source>Servo model</source>
        <translation>舵机型号</translation>
    </message>
    <message>
        <source>The model the simulated servo is; another one is plugged in at once</source>
        <translation>模拟舵机的型号；选择其他型号会立即插入</translation>
    </message>
    <message>
        <source>Takes the servo out of the adapter, keeping its memory, or puts it back</source>
        <translation>从适配器上取下舵机（保留其存储内容），或将其插回</translation>
    </message>
    <message>
        <source>New servo</source>
        <translation>新舵机</translation>
    </message>
    <message>
        <source>Plugs in a servo fresh from the factory in place of this one</source>
        <translation>插入一个出厂状态的新舵机代替当前舵机</translation>
    </message>
    <message>
        <source>Make the next command fail</source>
        <translation>让下一个命令失败</translation>
    </message>
    <message>
        <source>No reply</source>
        <translation>无应答</translation>
    </message>
    <message>
        <source>The adapter will not answer the next command</source>
        <translation>适配器将不应答下一个命令</translation>
    </message>
    <message>
        <source>Status 0</source>
        <translation>状态 0</translation>
    </message>
    <message>
        <source>The next reply will say that the command failed</source>
        <translation>下一个应答将表示命令失败</translation>
    </message>
    <message>
        <source>Error byte</source>
        <translation>错误字节</translation>
    </message>
    <message>
        <source>The next reply will carry an error byte</source>
        <translation>下一个应答将带有错误字节</translation>
    </message>
    <message>
        <source>the next poll instead</source>
        <translation>改为下一次轮询</translation>
    </message>
    <message>
        <source>The fault hits the next poll instead of the next command</source>
        <translation>故障作用于下一次轮询，而不是下一个命令</translation>
    </message>
    <message>
        <source>Unplug adapter</source>
        <translation>拔出适配器</translation>
    </message>
    <message>
        <source>Plug adapter in</source>
        <translation>插入适配器</translation>
    </message>
    <message>
        <source>Remove servo</source>
        <translation>取下舵机</translation>
    </message>
    <message>
        <source>Attach servo</source>
        <translation>连接舵机</translation>
    </message>
</context>
<context>
    <name>TForm1</name>
    <message>
        <source>Settings shown: from servo</source>
        <translation>显示的设置：来自舵机</translation>
    </message>
    <message>
        <source>Settings shown: from file %1</source>
        <translation>显示的设置：来自文件 %1</translation>
    </message>
    <message>
        <source>Settings shown: from history entry %1</source>
        <translation>显示的设置：来自历史条目 %1</translation>
    </message>
    <message>
        <source>Settings shown: defaults</source>
        <translation>显示的设置：默认值</translation>
    </message>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>This operation was done on the servo, but %1.</source>
        <translation>此操作已在舵机上完成，但 %1。</translation>
    </message>
    <message>
        <source>Settings shown</source>
        <translation>显示的设置</translation>
    </message>
    <message>
        <source>Status log</source>
        <translation>状态日志</translation>
    </message>
    <message>
        <source>What the adapter and the servo report, one line each</source>
        <translation>适配器和舵机报告的内容，每条一行</translation>
    </message>
    <message>
        <source>Firmware update progress</source>
        <translation>固件更新进度</translation>
    </message>
    <message>
        <source>No adapter</source>
        <translation>无适配器</translation>
    </message>
    <message>
        <source>Plug in the USB programming adapter.</source>
        <translation>请插入 USB 编程适配器。</translation>
    </message>
    <message>
        <source>Adapter connected</source>
        <translation>适配器已连接</translation>
    </message>
    <message>
        <source>The USB programming adapter is connected; plug a servo into it.</source>
        <translation>USB 编程适配器已连接；请将舵机插入适配器。</translation>
    </message>
    <message>
        <source>Support page</source>
        <translation>支持页面</translation>
    </message>
    <message>
        <source>Opens the servoprog user guide (F1)</source>
        <translation>打开 servoprog 用户指南（F1）</translation>
    </message>
    <message>
        <source>Opens the servoprog web page in the browser</source>
        <translation>在浏览器中打开 servoprog 网页</translation>
    </message>
    <message>
        <source>Reads the servo&apos;s settings (Alt+R)</source>
        <translation>读取舵机的设置（Alt+R）</translation>
    </message>
    <message>
        <source>Writes the settings into the servo (Alt+W)</source>
        <translation>将设置写入舵机（Alt+W）</translation>
    </message>
    <message>
        <source>Opens a configuration file (Alt+O)</source>
        <translation>打开配置文件（Alt+O）</translation>
    </message>
    <message>
        <source>Saves the settings to a configuration file (Alt+S)</source>
        <translation>将设置保存到配置文件（Alt+S）</translation>
    </message>
    <message>
        <source>Updates the servo&apos;s firmware from a package (Alt+U)</source>
        <translation>用固件包更新舵机的固件（Alt+U）</translation>
    </message>
    <message>
        <source>Restores the servo&apos;s factory settings (Alt+D)</source>
        <translation>恢复舵机的出厂设置（Alt+D）</translation>
    </message>
    <message>
        <source>Closes the program (Alt+X)</source>
        <translation>关闭程序（Alt+X）</translation>
    </message>
    <message>
        <source>Support</source>
        <translation>支持</translation>
    </message>
    <message>
        <source>The web page could not be opened here. Open it by hand in a browser:
%1</source>
        <translation>无法在此打开网页。请在浏览器中手动打开：
%1</translation>
    </message>
</context>
<context>
    <name>settings</name>
    <message>
        <source>PWM power</source>
        <translation>PWM 功率</translation>
    </message>
    <message>
        <source>Drive power, {low} to {high} percent</source>
        <translation>驱动功率，{low} 至 {high} 百分比</translation>
    </message>
    <message>
        <source>The largest power the motor gets. Less power: less torque and current, gentler on the gears.</source>
        <translation>电机获得的最大功率。功率越小：扭矩和电流越小，对齿轮越温和。</translation>
    </message>
    <message>
        <source>Inversion</source>
        <translation>反向</translation>
    </message>
    <message>
        <source>Reverses the direction of rotation</source>
        <translation>反转旋转方向</translation>
    </message>
    <message>
        <source>The servo turns the other way for the same stick movement.</source>
        <translation>相同的摇杆动作下，舵机向相反方向转动。</translation>
    </message>
    <message>
        <source>Travel range</source>
        <translation>行程范围</translation>
    </message>
    <message>
        <source>How far the servo turns, {low} to {high}</source>
        <translation>舵机转动的幅度，{low} 至 {high}</translation>
    </message>
    <message>
        <source>How far the servo turns for the full stick movement. Larger values give a wider swing.</source>
        <translation>摇杆满行程时舵机转动的幅度。数值越大，摆动越宽。</translation>
    </message>
    <message>
        <source>Servo neutral</source>
        <translation>舵机中位</translation>
    </message>
    <message>
        <source>Offset of the centre position, {low} to {high}</source>
        <translation>中位位置的偏移，{low} 至 {high}</translation>
    </message>
    <message>
        <source>Moves the centre position the servo holds when the stick is centred.</source>
        <translation>移动摇杆居中时舵机保持的中位位置。</translation>
    </message>
    <message>
        <source>Damping factor</source>
        <translation>阻尼系数</translation>
    </message>
    <message>
        <source>How strongly the servo damps its movement, {low} to {high}</source>
        <translation>舵机对其运动的阻尼程度，{low} 至 {high}</translation>
    </message>
    <message>
        <source>How strongly the servo brakes as it nears its target. More damping: less overshoot, slower settling.</source>
        <translation>舵机接近目标时的制动强度。阻尼越大：过冲越小，稳定越慢。</translation>
    </message>
    <message>
        <source>Sensitivity</source>
        <translation>灵敏度</translation>
    </message>
    <message>
        <source>Ultra high, high, medium or low</source>
        <translation>超高、高、中或低</translation>
    </message>
    <message>
        <source>How small a change of the signal the servo answers. Higher sensitivity: finer, but it may jitter.</source>
        <translation>舵机响应多小的信号变化。灵敏度越高：越精细，但可能抖动。</translation>
    </message>
    <message>
        <source>Soft start</source>
        <translation>软启动</translation>
    </message>
    <message>
        <source>Moves slowly to the first position after power-up</source>
        <translation>上电后缓慢移动到第一个位置</translation>
    </message>
    <message>
        <source>After power-up the servo moves slowly to its first position instead of jumping there.</source>
        <translation>上电后舵机缓慢移动到第一个位置，而不是跳过去。</translation>
    </message>
    <message>
        <source>Narrow band</source>
        <translation>窄带</translation>
    </message>
    <message>
        <source>Pulse range 450 to 1050 microseconds</source>
        <translation>脉宽范围 450 至 1050 微秒</translation>
    </message>
    <message>
        <source>For receivers that send narrow-band pulses of 450 to 1050 microseconds.</source>
        <translation>用于发送 450 至 1050 微秒窄带脉冲的接收机。</translation>
    </message>
    <message>
        <source>SANWA SSR</source>
        <translation>SANWA SSR</translation>
    </message>
    <message>
        <source>Pulse range 130 to 470 microseconds</source>
        <translation>脉宽范围 130 至 470 微秒</translation>
    </message>
    <message>
        <source>For SANWA SSR receivers, whose pulses are 130 to 470 microseconds.</source>
        <translation>用于脉宽为 130 至 470 微秒的 SANWA SSR 接收机。</translation>
    </message>
    <message>
        <source>PPM range</source>
        <translation>PPM 范围</translation>
    </message>
    <message>
        <source>Pulse width range of the receiver signal</source>
        <translation>接收机信号的脉宽范围</translation>
    </message>
    <message>
        <source>The pulse widths that map to the two ends of the travel; match the transmitter&apos;s range.</source>
        <translation>对应行程两端的脉宽；请与发射机的范围一致。</translation>
    </message>
    <message>
        <source>Lost PPM</source>
        <translation>PPM 丢失</translation>
    </message>
    <message>
        <source>What the servo does when the receiver signal is lost</source>
        <translation>接收机信号丢失时舵机的动作</translation>
    </message>
    <message>
        <source>When the receiver&apos;s signal is lost the servo goes limp, keeps its position, or goes to the centre.</source>
        <translation>接收机信号丢失时，舵机放松、保持位置或回到中位。</translation>
    </message>
    <message>
        <source>Overload protection</source>
        <translation>过载保护</translation>
    </message>
    <message>
        <source>Reduces power after the servo has been stalled for a while</source>
        <translation>舵机堵转一段时间后降低功率</translation>
    </message>
    <message>
        <source>When the servo stays stalled, its power is cut step by step (three levels below) to save the motor and gears.</source>
        <translation>舵机持续堵转时，其功率逐级降低（下方三个级别），以保护电机和齿轮。</translation>
    </message>
    <message>
        <source>Level %1 time</source>
        <translation>级别 %1 时间</translation>
    </message>
    <message>
        <source>Seconds of stall before overload level %1, {low} to {high}</source>
        <translation>进入过载级别 %1 前的堵转秒数，{low} 至 {high}</translation>
    </message>
    <message>
        <source>After this many seconds stalled, the servo drops to the power of level %1.</source>
        <translation>堵转这么多秒后，舵机降到级别 %1 的功率。</translation>
    </message>
    <message>
        <source>Level %1 power</source>
        <translation>级别 %1 功率</translation>
    </message>
    <message>
        <source>Power in percent at overload level %1, {low} to {high}</source>
        <translation>过载级别 %1 的功率百分比，{low} 至 {high}</translation>
    </message>
    <message>
        <source>The power the servo keeps at overload level %1.</source>
        <translation>舵机在过载级别 %1 时保持的功率。</translation>
    </message>
    <message>
        <source>Protection time</source>
        <translation>保护时间</translation>
    </message>
    <message>
        <source>Seconds before the stall protection acts, {low} to {high}</source>
        <translation>堵转保护动作前的秒数，{low} 至 {high}</translation>
    </message>
    <message>
        <source>How long the servo may stay stalled before it cuts its power.</source>
        <translation>舵机在切断功率前可以堵转多长时间。</translation>
    </message>
</context>
</TS>

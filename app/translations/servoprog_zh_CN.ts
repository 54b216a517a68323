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
    <message>
        <source>read</source>
        <translation>读取</translation>
    </message>
    <message>
        <source>write</source>
        <translation>写入</translation>
    </message>
    <message>
        <source>default</source>
        <translation>恢复出厂设置</translation>
    </message>
    <message>
        <source>flash</source>
        <translation>刷写固件</translation>
    </message>
    <message>
        <source>program</source>
        <translation>编程</translation>
    </message>
    <message>
        <source>restore</source>
        <translation>还原</translation>
    </message>
    <message>
        <source>window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>cli</source>
        <translation>命令行</translation>
    </message>
    <message>
        <source>batch</source>
        <translation>批处理</translation>
    </message>
    <message>
        <source>interrupted: flash the servo again</source>
        <translation>已中断：请重新刷写舵机固件</translation>
    </message>
    <message>
        <source>interrupted: the servo may hold either settings</source>
        <translation>已中断：舵机可能保存着旧设置或新设置</translation>
    </message>
    <message>
        <source>started</source>
        <translation>已开始</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>成功</translation>
    </message>
    <message>
        <source>failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message>
        <source>Bytes outside the settings that differ: %1.</source>
        <translation>设置之外不同的字节：%1。</translation>
    </message>
</context>
<context>
    <name>Phrase</name>
    <message>
        <source>the files %1-wal and %1-shm of the history were removed while servoprog wrote to it: this operation and those recorded by this program since they were removed are not kept; leave the history&apos;s files alone while servoprog runs or %2</source>
        <translation>servoprog 写入历史记录时，其文件 %1-wal 和 %1-shm 被删除：此操作以及本程序此后记录的操作均未保存；servoprog 运行时请勿改动历史记录的文件，或%2</translation>
    </message>
    <message>
        <source>%1 could not be recorded in the history %2: %3; %4</source>
        <translation>%1无法记录到历史记录 %2 中：%3；%4</translation>
    </message>
    <message>
        <source>this operation</source>
        <translation>此操作</translation>
    </message>
    <message>
        <source>the end of this operation</source>
        <translation>此操作的结束</translation>
    </message>
    <message>
        <source>no SQLite connection</source>
        <translation>没有 SQLite 连接</translation>
    </message>
    <message>
        <source>the history %1 cannot be emptied: %2</source>
        <translation>无法清空历史记录 %1：%2</translation>
    </message>
    <message>
        <source>is a symbolic link</source>
        <translation>是符号链接</translation>
    </message>
    <message>
        <source>belongs to another user</source>
        <translation>属于其他用户</translation>
    </message>
    <message>
        <source>the history is not kept: %1 %2; move it away or %3</source>
        <translation>不保存历史记录：%1 %2；请将其移走或%3</translation>
    </message>
    <message>
        <source>the history %1 is damaged and cannot be moved aside; move it away by hand or %2</source>
        <translation>历史记录 %1 已损坏且无法移开；请手动将其移走或%2</translation>
    </message>
    <message>
        <source>the history %1 was damaged: it was moved to %2 and a new history was begun</source>
        <translation>历史记录 %1 已损坏：已将其移到 %2，并开始了新的历史记录</translation>
    </message>
    <message>
        <source>the history cannot be kept: the folder %1 cannot be made; make it writable or %2</source>
        <translation>无法保存历史记录：无法创建文件夹 %1；请使其可写或%2</translation>
    </message>
    <message>
        <source>the history %1 was made by a newer servoprog (schema %2); it is left as it is: use that version, move the file away or %3</source>
        <translation>历史记录 %1 由较新版本的 servoprog 创建（架构 %2）；它将保持原样：请使用该版本、移走该文件或%3</translation>
    </message>
    <message>
        <source>set SERVOPROG_HISTORY=off to stop recording</source>
        <translation>设置 SERVOPROG_HISTORY=off 以停止记录</translation>
    </message>
    <message>
        <source>the history %1 stayed locked by another program for over %2 s; this operation was not recorded: close that program or %3</source>
        <translation>历史记录 %1 被另一个程序锁定超过 %2 秒；此操作未被记录：请关闭该程序或%3</translation>
    </message>
    <message>
        <source>the history %1 cannot be opened: %2; %3</source>
        <translation>无法打开历史记录 %1：%2；%3</translation>
    </message>
    <message>
        <source>the history %1 cannot be set up: %2; %3</source>
        <translation>无法建立历史记录 %1：%2；%3</translation>
    </message>
    <message>
        <source>the history %1 cannot be read: %2</source>
        <translation>无法读取历史记录 %1：%2</translation>
    </message>
    <message>
        <source>free some space on its disk or %1</source>
        <translation>释放其磁盘空间或%1</translation>
    </message>
    <message>
        <source>make the file and its folder writable or %1</source>
        <translation>使该文件及其文件夹可写或%1</translation>
    </message>
    <message>
        <source>check its disk or %1</source>
        <translation>检查其磁盘或%1</translation>
    </message>
    <message>
        <source>%1: %2, not a regular file</source>
        <translation>%1：%2，不是普通文件</translation>
    </message>
    <message>
        <source>Cannot open file %1: %2</source>
        <translation>无法打开文件 %1：%2</translation>
    </message>
    <message>
        <source>Cannot read file %1: %2</source>
        <translation>无法读取文件 %1：%2</translation>
    </message>
    <message>
        <source>Cannot create file %1: %2</source>
        <translation>无法创建文件 %1：%2</translation>
    </message>
    <message>
        <source>line %1: %2</source>
        <translation>第 %1 行：%2</translation>
    </message>
    <message>
        <source>the header line has no &quot;@&quot;</source>
        <translation>标题行中没有“@”</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; cannot be used: %2.</source>
        <translation>固件包“%1”无法使用：%2。</translation>
    </message>
    <message>
        <source>the line ends before positions %1-%2, which must hold a hexadecimal pair</source>
        <translation>该行在第 %1-%2 位之前结束，而这两位必须是一对十六进制数字</translation>
    </message>
    <message>
        <source>&quot;%1&quot; at positions %2-%3 is not a hexadecimal pair</source>
        <translation>第 %2-%3 位的“%1”不是一对十六进制数字</translation>
    </message>
    <message>
        <source>%1 pairs are too many for one record (at most %2)</source>
        <translation>一条记录不能有 %1 对（最多 %2 对）</translation>
    </message>
    <message>
        <source>the data count %1 is above %2, the most one record may hold</source>
        <translation>数据个数 %1 超过一条记录最多可含的 %2</translation>
    </message>
    <message>
        <source>the record is cut short: with %1 data bytes it needs %2 pairs after &quot;:&quot;, the line holds %3</source>
        <translation>记录不完整：有 %1 个数据字节时“:”之后需要 %2 对，该行只有 %3 对</translation>
    </message>
    <message>
        <source>the checksum is %1, the record needs %2</source>
        <translation>校验和为 %1，该记录需要 %2</translation>
    </message>
    <message>
        <source>&quot;%1&quot; follows the record&apos;s checksum</source>
        <translation>记录的校验和之后还有“%1”</translation>
    </message>
    <message>
        <source>the byte %1 at position %2 does not belong in a package text</source>
        <translation>第 %2 位的字节 %1 不应出现在固件包文本中</translation>
    </message>
    <message>
        <source>Cannot open the firmware package &quot;%1&quot;.</source>
        <translation>无法打开固件包“%1”。</translation>
    </message>
    <message>
        <source>Cannot write the decrypted package to &quot;%1&quot;.</source>
        <translation>无法将解密后的固件包写入“%1”。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a firmware package, or it was packed with another key.</source>
        <translation>“%1”不是固件包，或是用其他密钥打包的。</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; is damaged: its size does not match the length it states.</source>
        <translation>固件包“%1”已损坏：其大小与其声明的长度不符。</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; is cut short: it ends inside its data.</source>
        <translation>固件包“%1”不完整：在数据中途结束。</translation>
    </message>
    <message>
        <source>The firmware package &quot;%1&quot; holds no text.</source>
        <translation>固件包“%1”不含任何文本。</translation>
    </message>
    <message>
        <source>Cannot open the firmware package &quot;%1&quot;: no such file.</source>
        <translation>无法打开固件包“%1”：文件不存在。</translation>
    </message>
    <message>
        <source>Cannot open the text &quot;%1&quot;: no such file.</source>
        <translation>无法打开文本“%1”：文件不存在。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a firmware package: it is not a regular file.</source>
        <translation>“%1”不是固件包：它不是普通文件。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a package text: it is not a regular file.</source>
        <translation>“%1”不是固件包文本：它不是普通文件。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a firmware package: it is larger than %2 MiB.</source>
        <translation>“%1”不是固件包：它大于 %2 MiB。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a package text: it is larger than %2 MiB.</source>
        <translation>“%1”不是固件包文本：它大于 %2 MiB。</translation>
    </message>
    <message>
        <source>Cannot create a file beside &quot;%1&quot;: %2</source>
        <translation>无法在“%1”旁创建文件：%2</translation>
    </message>
    <message>
        <source>Cannot write &quot;%1&quot;.</source>
        <translation>无法写入“%1”。</translation>
    </message>
    <message>
        <source>The setting %1 must hold exactly %2 hexadecimal digits.</source>
        <translation>设置 %1 必须正好包含 %2 个十六进制数字。</translation>
    </message>
    <message>
        <source>The folder for temporary files does not exist; check TMPDIR.</source>
        <translation>临时文件夹不存在；请检查 TMPDIR。</translation>
    </message>
    <message>
        <source>Cannot create a private folder in &quot;%1&quot;: %2</source>
        <translation>无法在“%1”中创建私有文件夹：%2</translation>
    </message>
    <message>
        <source>Cannot read the decrypted package &quot;%1&quot;: %2</source>
        <translation>无法读取解密后的固件包“%1”：%2</translation>
    </message>
    <message>
        <source>the package holds no data record</source>
        <translation>固件包中没有数据记录</translation>
    </message>
    <message>
        <source>the records do not end with an end-of-file record (:00000001FF)</source>
        <translation>记录没有以文件结束记录（:00000001FF）结尾</translation>
    </message>
    <message>
        <source>The package is empty: it has no header line.</source>
        <translation>固件包为空：没有标题行。</translation>
    </message>
    <message>
        <source>Cannot open the text &quot;%1&quot;: %2</source>
        <translation>无法打开文本“%1”：%2</translation>
    </message>
    <message>
        <source>The text &quot;%1&quot; is empty.</source>
        <translation>文本“%1”为空。</translation>
    </message>
    <message>
        <source>The text &quot;%1&quot; cannot be packed: %2.</source>
        <translation>文本“%1”无法打包：%2。</translation>
    </message>
    <message>
        <source>&quot;%1&quot; must be readable and writable to be packed.</source>
        <translation>“%1”必须可读可写才能打包。</translation>
    </message>
    <message>
        <source>Cannot pack &quot;%1&quot; into &quot;%2&quot;.</source>
        <translation>无法将“%1”打包为“%2”。</translation>
    </message>
    <message>
        <source>it is not a regular file.</source>
        <translation>它不是普通文件。</translation>
    </message>
    <message>
        <source>the file is empty.</source>
        <translation>文件为空。</translation>
    </message>
    <message>
        <source>it is longer than the %1 bytes of a configuration file.</source>
        <translation>它比配置文件的 %1 字节长。</translation>
    </message>
    <message>
        <source>it has %1 bytes, a configuration file has exactly %2.</source>
        <translation>它有 %1 字节，配置文件正好是 %2 字节。</translation>
    </message>
    <message>
        <source>Cannot create file %1</source>
        <translation>无法创建文件 %1</translation>
    </message>
    <message>
        <source>missing (%1)</source>
        <translation>缺失（%1）</translation>
    </message>
    <message>
        <source>unknown key (known: %1)</source>
        <translation>未知的键（已知：%1）</translation>
    </message>
    <message>
        <source>an object</source>
        <translation>一个对象</translation>
    </message>
    <message>
        <source>must be an object</source>
        <translation>必须是一个对象</translation>
    </message>
    <message>
        <source>%1 to %2</source>
        <translation>%1 到 %2</translation>
    </message>
    <message>
        <source>a whole number from %1</source>
        <translation>%1 之间的整数</translation>
    </message>
    <message>
        <source>must be %1</source>
        <translation>必须是%1</translation>
    </message>
    <message>
        <source>a number from %1</source>
        <translation>%1 之间的数</translation>
    </message>
    <message>
        <source>true or false</source>
        <translation>true 或 false</translation>
    </message>
    <message>
        <source>one of %1</source>
        <translation>%1 之一</translation>
    </message>
    <message>
        <source>the value</source>
        <translation>该值</translation>
    </message>
    <message>
        <source>%1 is not %2</source>
        <translation>%1 不是%2</translation>
    </message>
    <message>
        <source>%1 is outside the allowed range %2</source>
        <translation>%1 超出允许的范围 %2</translation>
    </message>
    <message>
        <source>three levels</source>
        <translation>三个级别</translation>
    </message>
    <message>
        <source>must be a list of three levels</source>
        <translation>必须是包含三个级别的列表</translation>
    </message>
    <message>
        <source>must be an object with %1 and %2</source>
        <translation>必须是含有 %1 和 %2 的对象</translation>
    </message>
    <message>
        <source>cannot be on together with %1</source>
        <translation>不能与 %1 同时开启</translation>
    </message>
    <message>
        <source>must be %1 hexadecimal digits (the %2 bytes of the block)</source>
        <translation>必须是 %1 个十六进制数字（参数块的 %2 个字节）</translation>
    </message>
    <message>
        <source>850, 855 or 760</source>
        <translation>850、855 或 760</translation>
    </message>
    <message>
        <source>unknown family %1 (known: 850, 855, 760)</source>
        <translation>未知的系列 %1（已知：850、855、760）</translation>
    </message>
    <message>
        <source>value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>%1: not valid JSON: %2 at offset %3</source>
        <translation>%1：不是有效的 JSON：偏移 %3 处%2</translation>
    </message>
    <message>
        <source>%1: not a settings document (a JSON object)</source>
        <translation>%1：不是设置文档（JSON 对象）</translation>
    </message>
    <message>
        <source>missing, and there is no raw block either</source>
        <translation>缺失，也没有原始参数块</translation>
    </message>
    <message>
        <source>family 760 has no settings; give raw only</source>
        <translation>760 系列没有设置；只提供 raw</translation>
    </message>
    <message>
        <source>%1: name: byte %2 is 0x%3 after the zero that ends the name; the rest of the field must be zero</source>
        <translation>%1：名称：结束名称的零之后，第 %2 字节为 0x%3；该字段其余部分必须为零</translation>
    </message>
    <message>
        <source>%1: name: byte %2 is 0x%3, not a printable ASCII character; a name is text, then zero bytes</source>
        <translation>%1：名称：第 %2 字节为 0x%3，不是可打印的 ASCII 字符；名称应为文本，其后为零字节</translation>
    </message>
    <message>
        <source>%1: unknown kind of file (use .svo or .json)</source>
        <translation>%1：未知的文件类型（请使用 .svo 或 .json）</translation>
    </message>
    <message>
        <source>%1: too large for a settings document</source>
        <translation>%1：作为设置文档太大</translation>
    </message>
    <message>
        <source>%1: %2 bytes; a configuration file holds exactly %3</source>
        <translation>%1：%2 字节；配置文件正好是 %3 字节</translation>
    </message>
    <message>
        <source>more than %1</source>
        <translation>多于 %1</translation>
    </message>
    <message>
        <source>servos of family %1 have no settings page</source>
        <translation>%1 系列的舵机没有设置页面</translation>
    </message>
    <message>
        <source>the servo on the adapter is %1 (family %2), the entry is of %3 (family %4): READ that servo&apos;s own entries</source>
        <translation>适配器上的舵机是 %1（%2 系列），该条目属于 %3（%4 系列）：请对该舵机自己的条目执行 READ</translation>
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
    <message>
        <source>History entry %1 was %2.</source>
        <translation>历史记录 %1 %2。</translation>
    </message>
    <message>
        <source>%1 was saved from an %2; the servo attached is an %3: show it anyway?</source>
        <translation>%1 保存自 %2；所连接的舵机是 %3：仍要显示吗？</translation>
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

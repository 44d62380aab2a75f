<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>PremiereDialog</name>
    <message>
        <source>Media Settings</source>
        <translation>媒体设置</translation>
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
        <source>Diving Case In Air</source>
        <translation>潜水壳（空气中）</translation>
    </message>
    <message>
        <source>Diving Case In Water </source>
        <translation>潜水壳（水中）</translation>
    </message>
    <message>
        <source>stabilization</source>
        <translation>防抖</translation>
    </message>
    <message>
        <source>Steadylock</source>
        <translation>Steadylock 防抖</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>确认</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Automatic Level Correction</source>
        <translation>自动水平校正</translation>
    </message>
    <message>
        <source>Gyroscopic Stabilization</source>
        <translation>陀螺仪防抖</translation>
    </message>
</context>
</TS>

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name>PremiereDialog</name>
    <message>
        <source>Media Settings</source>
        <translation>Media Settings</translation>
    </message>
    <message>
        <source>Stitching</source>
        <translation>Stitching</translation>
    </message>
    <message>
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message>
        <source>Waterproof Case</source>
        <translation>Waterproof Case</translation>
    </message>
    <message>
        <source>Diving Case In Air</source>
        <translation>Diving Case In Air</translation>
    </message>
    <message>
        <source>Diving Case In Water </source>
        <translation>Diving Case In Water </translation>
    </message>
    <message>
        <source>stabilization</source>
        <translation>stabilization</translation>
    </message>
    <message>
        <source>Steadylock</source>
        <translation>Steadylock</translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Automatic Level Correction</source>
        <translation>Automatic Level Correction</translation>
    </message>
    <message>
        <source>Gyroscopic Stabilization</source>
        <translation>Gyroscopic Stabilization</translation>
    </message>
</context>
</TS>

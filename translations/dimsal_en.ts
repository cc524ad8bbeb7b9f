<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="ru_RU">
<context>
    <name>ComPorts</name>
    <message>
        <source>порт не используется</source>
        <translation>port not used</translation>
    </message>
    <message>
        <source>нет такого устройства</source>
        <translation>no such device</translation>
    </message>
    <message>
        <source>занят другой программой</source>
        <translation>in use by another program</translation>
    </message>
    <message>
        <source>нет прав доступа: добавьте пользователя в группу dialout</source>
        <translation>permission denied: add the user to the dialout group</translation>
    </message>
</context>
<context>
    <name>FilePanel</name>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Файл конфигурации</source>
        <translation>Configuration file</translation>
    </message>
</context>
<context>
    <name>ModbusPanel</name>
    <message>
        <source>Адрес устройства</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>Режим работы</source>
        <translation>Mode</translation>
    </message>
    <message>
        <source>ASCII</source>
        <translation>ASCII</translation>
    </message>
    <message>
        <source>RTU</source>
        <translation>RTU</translation>
    </message>
</context>
<context>
    <name>MonitorDialog</name>
    <message>
        <source>Mervola</source>
        <translation>Mervola</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>RS-485</source>
        <translation>RS-485</translation>
    </message>
    <message>
        <source>ModBus</source>
        <translation>ModBus</translation>
    </message>
    <message>
        <source>Номинальные значения</source>
        <translation>Nominal values</translation>
    </message>
    <message>
        <source>Ток</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Ia</source>
        <translation>Ia</translation>
    </message>
    <message>
        <source>0</source>
        <translation>0</translation>
    </message>
    <message>
        <source>Ib</source>
        <translation>Ib</translation>
    </message>
    <message>
        <source>Ic</source>
        <translation>Ic</translation>
    </message>
    <message>
        <source>Io</source>
        <translation>Io</translation>
    </message>
    <message>
        <source>Напряжение</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Ua</source>
        <translation>Ua</translation>
    </message>
    <message>
        <source>Ub</source>
        <translation>Ub</translation>
    </message>
    <message>
        <source>Uc</source>
        <translation>Uc</translation>
    </message>
    <message>
        <source>Uo</source>
        <translation>Uo</translation>
    </message>
    <message>
        <source>Uab</source>
        <translation>Uab</translation>
    </message>
    <message>
        <source>Ubc</source>
        <translation>Ubc</translation>
    </message>
    <message>
        <source>Uca</source>
        <translation>Uca</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Формат данных</source>
        <translation>Data format</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Старт</source>
        <translation>Start</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Активная мощность</source>
        <translation>Active power</translation>
    </message>
    <message>
        <source>Pa</source>
        <translation>Pa</translation>
    </message>
    <message>
        <source>Pb</source>
        <translation>Pb</translation>
    </message>
    <message>
        <source>Pc</source>
        <translation>Pc</translation>
    </message>
    <message>
        <source>P</source>
        <translation>P</translation>
    </message>
    <message>
        <source>Реактивная мощность</source>
        <translation>Reactive power</translation>
    </message>
    <message>
        <source>Qa</source>
        <translation>Qa</translation>
    </message>
    <message>
        <source>Qb</source>
        <translation>Qb</translation>
    </message>
    <message>
        <source>Qc</source>
        <translation>Qc</translation>
    </message>
    <message>
        <source>Q</source>
        <translation>Q</translation>
    </message>
    <message>
        <source>Полная мощность</source>
        <translation>Apparent power</translation>
    </message>
    <message>
        <source>Sa</source>
        <translation>Sa</translation>
    </message>
    <message>
        <source>Sb</source>
        <translation>Sb</translation>
    </message>
    <message>
        <source>Sc</source>
        <translation>Sc</translation>
    </message>
    <message>
        <source>S</source>
        <translation>S</translation>
    </message>
    <message>
        <source>Q&apos;a</source>
        <translation>Q&apos;a</translation>
    </message>
    <message>
        <source>Q&apos;b</source>
        <translation>Q&apos;b</translation>
    </message>
    <message>
        <source>Q&apos;c</source>
        <translation>Q&apos;c</translation>
    </message>
    <message>
        <source>Период опроса. мс</source>
        <translation>Poll period, ms</translation>
    </message>
    <message>
        <source>Минимальный период опроса, мс</source>
        <translation>Minimum poll period, ms</translation>
    </message>
    <message>
        <source>Время записи</source>
        <translation>Recording time</translation>
    </message>
    <message>
        <source>Осталось</source>
        <translation>Remaining</translation>
    </message>
    <message>
        <source>Междуфазное напряжение, В</source>
        <translation>Line voltage, V</translation>
    </message>
    <message>
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message>
        <source>запрос</source>
        <translation>requests</translation>
    </message>
    <message>
        <source>ответ</source>
        <translation>replies</translation>
    </message>
    <message>
        <source>Q&apos;</source>
        <translation>Q&apos;</translation>
    </message>
    <message>
        <source>Полная мощность (Sl), ВА</source>
        <translation>Apparent power (Sl), VA</translation>
    </message>
    <message>
        <source>Фаза А</source>
        <translation>Phase A</translation>
    </message>
    <message>
        <source>Фаза B</source>
        <translation>Phase B</translation>
    </message>
    <message>
        <source>Фаза C</source>
        <translation>Phase C</translation>
    </message>
    <message>
        <source>Sl</source>
        <translation>Sl</translation>
    </message>
    <message>
        <source>COSф</source>
        <translation>cos φ</translation>
    </message>
    <message>
        <source>I1</source>
        <translation>I1</translation>
    </message>
    <message>
        <source>I2</source>
        <translation>I2</translation>
    </message>
    <message>
        <source>Счетчик</source>
        <translation>Counter</translation>
    </message>
    <message>
        <source>Проверка работоспособности преобразователей QZV</source>
        <translation>Functional check of QZV transducers</translation>
    </message>
    <message>
        <source>Для правильной работы программы необходим файл конфигурации</source>
        <translation>The program needs a configuration file to work</translation>
    </message>
    <message>
        <source>Ой</source>
        <translation>Oops</translation>
    </message>
    <message>
        <source>Недопустимый период опроса</source>
        <translation>Invalid poll period</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Задан неверный формат времени</source>
        <translation>Invalid time format</translation>
    </message>
    <message>
        <source>Не могу создать файл, </source>
        <translation>Cannot create file, </translation>
    </message>
    <message>
        <source>Увы ошибка</source>
        <translation>Sorry, error</translation>
    </message>
    <message>
        <source>Не могу создать файл </source>
        <translation>Cannot create file </translation>
    </message>
    <message>
        <source>Файл конфигурации неполон или поврежден:
</source>
        <translation>The configuration file is incomplete or damaged:
</translation>
    </message>
</context>
<context>
    <name>NominalPanel</name>
    <message>
        <source>Номинальное междуфазное напряжение, В</source>
        <translation>Nominal line voltage, V</translation>
    </message>
    <message>
        <source>Номинальный ток, А</source>
        <translation>Nominal current, A</translation>
    </message>
</context>
<context>
    <name>PortPanel</name>
    <message>
        <source>Четность</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Стоп</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>БОД</source>
        <translation>Baud</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
</context>
<context>
    <name>ValueBoxes</name>
    <message>
        <source>Напряжение</source>
        <translation>Voltage</translation>
    </message>
    <message>
        <source>Напряжение, В</source>
        <translation>Voltage, V</translation>
    </message>
    <message>
        <source>Ток</source>
        <translation>Current</translation>
    </message>
    <message>
        <source>Ток, А</source>
        <translation>Current, A</translation>
    </message>
    <message>
        <source>Активная мощность</source>
        <translation>Active power</translation>
    </message>
    <message>
        <source>Активная мощность, Вт</source>
        <translation>Active power, W</translation>
    </message>
    <message>
        <source>Реактивная мощность</source>
        <translation>Reactive power</translation>
    </message>
    <message>
        <source>Реактивная мощность, вар</source>
        <translation>Reactive power, var</translation>
    </message>
    <message>
        <source>Реактивная мощность (Q&apos;),вар</source>
        <translation>Reactive power (Q&apos;), var</translation>
    </message>
    <message>
        <source>Полная мощность</source>
        <translation>Apparent power</translation>
    </message>
    <message>
        <source>Полная мощность, ВА</source>
        <translation>Apparent power, VA</translation>
    </message>
    <message>
        <source>Частота</source>
        <translation>Frequency</translation>
    </message>
    <message>
        <source>Частота, Гц</source>
        <translation>Frequency, Hz</translation>
    </message>
    <message>
        <source>Физ. ед</source>
        <translation>Phys. units</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Code</translation>
    </message>
</context>
</TS>

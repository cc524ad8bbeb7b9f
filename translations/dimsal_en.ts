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
    <message>
        <source>соединение отвергнуто: на этом порту узла никто не слушает</source>
        <translation>connection refused: nothing listens at this port of the host</translation>
    </message>
    <message>
        <source>узел не ответил за отведённое время</source>
        <translation>the host did not answer in time</translation>
    </message>
    <message>
        <source>узел недоступен</source>
        <translation>the host cannot be reached</translation>
    </message>
    <message>
        <source>имя узла не найдено</source>
        <translation>the host name was not found</translation>
    </message>
    <message>
        <source>Modbus TCP не передаёт обмен конфигурацией: укажите tcp://</source>
        <translation>Modbus TCP cannot carry the configuration exchange: use tcp://</translation>
    </message>
    <message>
        <source>неверное имя линии: нужно tcp://УЗЕЛ:ПОРТ или modbus-tcp://УЗЕЛ:ПОРТ</source>
        <translation>not a line name: tcp://HOST:PORT or modbus-tcp://HOST:PORT is needed</translation>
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
    <name>FrameText</name>
    <message>
        <source>→ передан</source>
        <translation>→ sent</translation>
    </message>
    <message>
        <source>← принят</source>
        <translation>← received</translation>
    </message>
    <message>
        <source>Верный</source>
        <translation>Good</translation>
    </message>
    <message>
        <source>Ошибка контрольной суммы: ожидалась %1, принята %2</source>
        <translation>Checksum error: expected %1, received %2</translation>
    </message>
    <message>
        <source>Чужой адрес: %1 вместо %2</source>
        <translation>Wrong address: %1 instead of %2</translation>
    </message>
    <message>
        <source>Исключение, код %1: %2</source>
        <translation>Exception, code %1: %2</translation>
    </message>
    <message>
        <source>Слишком короткий</source>
        <translation>Too short</translation>
    </message>
    <message>
        <source>Лишние байты после кадра</source>
        <translation>Extra bytes after the frame</translation>
    </message>
    <message>
        <source>Нет начала кадра «:»</source>
        <translation>No start of frame “:”</translation>
    </message>
    <message>
        <source>Нет конца кадра (LF)</source>
        <translation>No end of frame (LF)</translation>
    </message>
    <message>
        <source>Нет ответа к сроку</source>
        <translation>No reply in time</translation>
    </message>
    <message>
        <source>Эхо отличается от записанного</source>
        <translation>Echo differs from what was written</translation>
    </message>
    <message>
        <source>Неожиданный код функции</source>
        <translation>Unexpected function code</translation>
    </message>
</context>
<context>
    <name>LineWindow</name>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Преобразователи на линии</source>
        <translation>Transducers on the line</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Модель</source>
        <translation>Model</translation>
    </message>
    <message>
        <source>Файл</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Состояние</source>
        <translation>State</translation>
    </message>
    <message>
        <source>Верных ответов</source>
        <translation>Good replies</translation>
    </message>
    <message>
        <source>Сбоев</source>
        <translation>Failures</translation>
    </message>
    <message>
        <source>Время ответа, мс</source>
        <translation>Response time, ms</translation>
    </message>
    <message>
        <source>Добавить…</source>
        <translation>Add…</translation>
    </message>
    <message>
        <source>Удалить</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>Показать</source>
        <translation>Show</translation>
    </message>
    <message>
        <source>не опрашивается</source>
        <translation>not polled</translation>
    </message>
    <message>
        <source>ожидание порта</source>
        <translation>waiting for the port</translation>
    </message>
    <message>
        <source>опрос</source>
        <translation>polling</translation>
    </message>
    <message>
        <source>не отвечает</source>
        <translation>not answering</translation>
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
    <message>
        <source>Ой</source>
        <translation>Oops</translation>
    </message>
    <message>
        <source>Файл %1 нельзя добавить на линию: адрес %2 уже опрашивается.</source>
        <translation>The file %1 cannot join the line: address %2 is already polled.</translation>
    </message>
    <message>
        <source>скорость</source>
        <translation>speed</translation>
    </message>
    <message>
        <source>чётность</source>
        <translation>parity</translation>
    </message>
    <message>
        <source>стоповые биты</source>
        <translation>stop bits</translation>
    </message>
    <message>
        <source>режим</source>
        <translation>framing</translation>
    </message>
    <message>
        <source>Файл %1 нельзя добавить на линию: %2 в нём %3, на линии %4.</source>
        <translation>The file %1 cannot join the line: its %2 is %3, the line&apos;s is %4.</translation>
    </message>
    <message>
        <source>Найти преобразователи…</source>
        <translation>Find transducers…</translation>
    </message>
</context>
<context>
    <name>ModbusMaster</name>
    <message>
        <source>Ошибка при приеме стартового байта</source>
        <translation>Error receiving the start byte</translation>
    </message>
    <message>
        <source>Ошибка при приеме стопового байта</source>
        <translation>Error receiving the stop byte</translation>
    </message>
    <message>
        <source>Ошибка контрольной суммы</source>
        <translation>Checksum error</translation>
    </message>
    <message>
        <source>Буфер обмена пуст</source>
        <translation>Receive buffer empty</translation>
    </message>
    <message>
        <source>Для правильной работы программы необходим файл конфигурации</source>
        <translation>The program needs a configuration file to work</translation>
    </message>
    <message>
        <source>Принятый код функции не может быть обработан на подчиненном</source>
        <translation>The slave cannot process the received function code</translation>
    </message>
    <message>
        <source>Адрес данных указанный в запросе не доступен данному подчиненному</source>
        <translation>The data address in the request is not available on this slave</translation>
    </message>
    <message>
        <source>Величина содержащаяся в поле данных запроса является не допустимой величиной для подчиненного</source>
        <translation>The value in the request&apos;s data field is not valid for this slave</translation>
    </message>
    <message>
        <source>Подчиненный не отвечает</source>
        <translation>The slave does not respond</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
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
    <message>
        <source>Обмен по линии</source>
        <translation>Line traffic</translation>
    </message>
    <message>
        <source>График</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Не удалось открыть график: %1</source>
        <translation>Could not open the trend: %1</translation>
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
    <name>ScanWindow</name>
    <message>
        <source>Найти преобразователи</source>
        <translation>Find transducers</translation>
    </message>
    <message>
        <source>Настройки:</source>
        <translation>Settings:</translation>
    </message>
    <message>
        <source>как у линии</source>
        <translation>the line&apos;s</translation>
    </message>
    <message>
        <source>все</source>
        <translation>all</translation>
    </message>
    <message>
        <source>Адреса:</source>
        <translation>Addresses:</translation>
    </message>
    <message>
        <source>До первого найденного</source>
        <translation>Stop at the first found</translation>
    </message>
    <message>
        <source>Искать</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>Прервать</source>
        <translation>Stop</translation>
    </message>
    <message>
        <source>Ход поиска</source>
        <translation>Search progress</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Байт настроек</source>
        <translation>Settings byte</translation>
    </message>
    <message>
        <source>Линия</source>
        <translation>Line</translation>
    </message>
    <message>
        <source>Ответ, мс</source>
        <translation>Response, ms</translation>
    </message>
    <message>
        <source>Ответил</source>
        <translation>Answered with</translation>
    </message>
    <message>
        <source>Найденные преобразователи</source>
        <translation>Transducers found</translation>
    </message>
    <message>
        <source>Адреса задаются числами от 1 до 247: 1-247, 1,3,17.</source>
        <translation>Addresses are numbers from 1 to 247: 1-247, 1,3,17.</translation>
    </message>
    <message>
        <source>Остановите опрос: поиск занимает линию.</source>
        <translation>Stop polling first: a search takes the line.</translation>
    </message>
    <message>
        <source>Порт не открыт: искать негде.</source>
        <translation>No port is open: there is no line to search.</translation>
    </message>
    <message>
        <source>%1, адрес %2: найдено %3, осталось не больше %4 с</source>
        <translation>%1, address %2: %3 found, at most %4 s left</translation>
    </message>
    <message>
        <source>данными</source>
        <translation>data</translation>
    </message>
    <message>
        <source>исключением %1</source>
        <translation>exception %1</translation>
    </message>
    <message>
        <source>искажённо</source>
        <translation>garbled</translation>
    </message>
    <message>
        <source>Добавить</source>
        <translation>Add</translation>
    </message>
    <message>
        <source>Из файла конфигурации…</source>
        <translation>From a configuration file…</translation>
    </message>
    <message>
        <source>Новый файл, модель %1…</source>
        <translation>New file, model %1…</translation>
    </message>
    <message>
        <source>Преобразователей не найдено</source>
        <translation>No transducer found</translation>
    </message>
    <message>
        <source>Найдено: %1</source>
        <translation>Found: %1</translation>
    </message>
    <message>
        <source>Не могу создать файл </source>
        <translation>Cannot create file </translation>
    </message>
    <message>
        <source>Ой</source>
        <translation>Oops</translation>
    </message>
</context>
<context>
    <name>TrafficModel</name>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>Направление</source>
        <translation>Direction</translation>
    </message>
    <message>
        <source>Длина</source>
        <translation>Length</translation>
    </message>
    <message>
        <source>Кадр</source>
        <translation>Frame</translation>
    </message>
    <message>
        <source>Оценка</source>
        <translation>Verdict</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
</context>
<context>
    <name>TrafficWindow</name>
    <message>
        <source>Обмен по линии</source>
        <translation>Line traffic</translation>
    </message>
    <message>
        <source>Статистика линии</source>
        <translation type="vanished">Line statistics</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Очистить</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Сохранить…</source>
        <translation>Save…</translation>
    </message>
    <message>
        <source>Отброшено старых кадров</source>
        <translation type="vanished">Old frames dropped</translation>
    </message>
    <message>
        <source>Кадры</source>
        <translation>Frames</translation>
    </message>
    <message>
        <source>Запросов: %1   Верных ответов: %2   Нет ответа: %3   Ошибок контрольной суммы: %4   Исключений: %5   Искажённых: %6</source>
        <translation>Requests: %1   Good replies: %2   No reply: %3   Checksum errors: %4   Exceptions: %5   Corrupted: %6</translation>
    </message>
    <message>
        <source>Время ответа, мс: мин. %1   медиана %2   95 %: %3   макс. %4</source>
        <translation>Response time, ms: min %1   median %2   95 %: %3   max %4</translation>
    </message>
    <message>
        <source>Отброшено старых кадров: %1</source>
        <translation>Old frames dropped: %1</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл %1</source>
        <translation>Could not save the file %1</translation>
    </message>
</context>
<context>
    <name>TrendWindow</name>
    <message>
        <source>График</source>
        <translation>Trend</translation>
    </message>
    <message>
        <source>Параметры</source>
        <translation>Parameters</translation>
    </message>
    <message>
        <source>Окно времени</source>
        <translation>Time window</translation>
    </message>
    <message>
        <source>%1 мин</source>
        <translation>%1 min</translation>
    </message>
    <message>
        <source>Пауза</source>
        <translation>Pause</translation>
    </message>
    <message>
        <source>Сохранить PNG…</source>
        <translation>Save PNG…</translation>
    </message>
    <message>
        <source>Открыть журнал…</source>
        <translation>Open log…</translation>
    </message>
    <message>
        <source>Время</source>
        <translation>Time</translation>
    </message>
    <message>
        <source>График: %1</source>
        <translation>Trend: %1</translation>
    </message>
    <message>
        <source>Не удалось открыть файл %1</source>
        <translation>Could not open the file %1</translation>
    </message>
    <message>
        <source>Файл %1 слишком велик</source>
        <translation>The file %1 is too large</translation>
    </message>
    <message>
        <source>Физ. ед.</source>
        <translation>Phys. units</translation>
    </message>
    <message>
        <source>Код</source>
        <translation>Code</translation>
    </message>
    <message>
        <source>Не удалось сохранить файл %1</source>
        <translation>Could not save the file %1</translation>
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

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
    <name>CompareDialog</name>
    <message>
        <source>Строка</source>
        <translation>Row</translation>
    </message>
    <message>
        <source>Имя регистра</source>
        <translation>Register name</translation>
    </message>
    <message>
        <source>Поле</source>
        <translation>Field</translation>
    </message>
    <message>
        <source>В окне</source>
        <translation>In window</translation>
    </message>
    <message>
        <source>В файле</source>
        <translation>In file</translation>
    </message>
    <message>
        <source>Идентификатор устройства</source>
        <translation>Device ID</translation>
    </message>
    <message>
        <source>Адрес устройства</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>Настройки линии</source>
        <translation>Line settings</translation>
    </message>
    <message>
        <source>Размер ячейки памяти, байт</source>
        <translation>Memory cell size, bytes</translation>
    </message>
    <message>
        <source>Режим сети</source>
        <translation>Network mode</translation>
    </message>
    <message>
        <source>Число строк</source>
        <translation>Row count</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Байт</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>3-х проводная сеть</source>
        <translation>3-wire network</translation>
    </message>
    <message>
        <source>4-х проводная сеть</source>
        <translation>4-wire network</translation>
    </message>
    <message>
        <source>Сравнение с файлом</source>
        <translation>Compare with file</translation>
    </message>
    <message>
        <source>Конфигурация в окне и файл %1 не различаются.</source>
        <translation>The configuration in the window and the file %1 are the same.</translation>
    </message>
    <message>
        <source>Чем конфигурация в окне отличается от файла %1:</source>
        <translation>How the configuration in the window differs from the file %1:</translation>
    </message>
    <message>
        <source>Различия</source>
        <translation>Differences</translation>
    </message>
    <message>
        <source>Копировать</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>Закрыть</source>
        <translation>Close</translation>
    </message>
    <message>
        <source> (скрытая)</source>
        <translation> (hidden)</translation>
    </message>
    <message>
        <source>не выбраны</source>
        <translation>not chosen</translation>
    </message>
</context>
<context>
    <name>ConfigBackup</name>
    <message>
        <source>нет прав на запись</source>
        <translation>no write permission</translation>
    </message>
    <message>
        <source>нет места на диске</source>
        <translation>no space left on the disk</translation>
    </message>
    <message>
        <source>превышен допустимый размер файла</source>
        <translation>file too large</translation>
    </message>
    <message>
        <source>диск доступен только для чтения</source>
        <translation>the disk is read-only</translation>
    </message>
    <message>
        <source>на месте папки находится файл</source>
        <translation>a file stands where the folder should be</translation>
    </message>
    <message>
        <source>не удалось создать папку</source>
        <translation>could not create the folder</translation>
    </message>
    <message>
        <source>все имена файлов этой секунды заняты</source>
        <translation>all file names for this second are taken</translation>
    </message>
</context>
<context>
    <name>ConfigDialog</name>
    <message>
        <source>Velkor</source>
        <translation>Velkor</translation>
    </message>
    <message>
        <source>Измеряемые параметры</source>
        <translation>Measured parameters</translation>
    </message>
    <message>
        <source>Имя регистра</source>
        <translation>Register name</translation>
    </message>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Байт</source>
        <translation>Bytes</translation>
    </message>
    <message>
        <source>K1(K2)</source>
        <translation>K1(K2)</translation>
    </message>
    <message>
        <source>MODBUS</source>
        <translation>MODBUS</translation>
    </message>
    <message>
        <source>Адрес устройства</source>
        <translation>Device address</translation>
    </message>
    <message>
        <source>Режим передачи</source>
        <translation>Transfer mode</translation>
    </message>
    <message>
        <source> ASCII</source>
        <translation> ASCII</translation>
    </message>
    <message>
        <source> RTU</source>
        <translation> RTU</translation>
    </message>
    <message>
        <source>RS-485</source>
        <translation>RS-485</translation>
    </message>
    <message>
        <source>Скорость, бод</source>
        <translation>Baud rate</translation>
    </message>
    <message>
        <source>Стоповые биты</source>
        <translation>Stop bits</translation>
    </message>
    <message>
        <source>Четность</source>
        <translation>Parity</translation>
    </message>
    <message>
        <source>Порт</source>
        <translation>Port</translation>
    </message>
    <message>
        <source>Размер ячейки памяти, байт</source>
        <translation>Memory cell size, bytes</translation>
    </message>
    <message>
        <source>3-х проводная сеть</source>
        <translation>3-wire network</translation>
    </message>
    <message>
        <source>4-х проводная сеть</source>
        <translation>4-wire network</translation>
    </message>
    <message>
        <source>Файл конфигурации</source>
        <translation>Configuration file</translation>
    </message>
    <message>
        <source>Открыть</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>Сохранить</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Чтение</source>
        <translation>Read</translation>
    </message>
    <message>
        <source>Запись</source>
        <translation>Write</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Выход</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Не выбраны скорость, четность или стоповые биты</source>
        <translation>Baud rate, parity or stop bits not chosen</translation>
    </message>
    <message>
        <source>Не могу создать файл </source>
        <translation>Cannot create file </translation>
    </message>
    <message>
        <source>Файл конфигурации неполон или поврежден:
%1
%2</source>
        <translation>The configuration file is incomplete or damaged:
%1
%2</translation>
    </message>
    <message>
        <source>Открыть резервную копию…</source>
        <translation>Open backup…</translation>
    </message>
    <message>
        <source>Сравнить с файлом…</source>
        <translation>Compare with file…</translation>
    </message>
    <message>
        <source>Не удалось сохранить резервную копию конфигурации в %1: %2.
Записать конфигурацию без резервной копии?</source>
        <translation>Could not save a backup of the configuration to %1: %2.
Write the configuration without a backup?</translation>
    </message>
    <message>
        <source>Адрес устройства не должен превышать 247</source>
        <translation>The device address must not exceed 247</translation>
    </message>
    <message>
        <source>Обмен по линии</source>
        <translation>Line traffic</translation>
    </message>
    <message>
        <source>%1 ведёт к шлюзу Modbus TCP: обмен конфигурацией идёт только по линии tcp:// (сервер последовательного порта)</source>
        <translation>%1 leads to a Modbus TCP gateway: the configuration exchange goes only over a tcp:// line (a serial device server)</translation>
    </message>
</context>
<context>
    <name>ConfigSession</name>
    <message>
        <source>Преобразователь не отвечает</source>
        <translation>The transducer does not respond</translation>
    </message>
    <message>
        <source>Ошибка при приеме данных</source>
        <translation>Error receiving data</translation>
    </message>
    <message>
        <source>Ошибка при передаче данных</source>
        <translation>Error sending data</translation>
    </message>
    <message>
        <source>Ошибка ID устройства</source>
        <translation>Device ID error</translation>
    </message>
    <message>
        <source>вместо</source>
        <translation>instead of</translation>
    </message>
    <message>
        <source>Ошибка ID устройства %1</source>
        <translation>Device ID error %1</translation>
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
    <name>RegisterDialog</name>
    <message>
        <source>Адрес</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>Размер регистра, байт</source>
        <translation>Register size, bytes</translation>
    </message>
    <message>
        <source>Нормирующий коэффициент</source>
        <translation>Scaling factor</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>Имя регистра</source>
        <translation>Register name</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ошибка</source>
        <translation>Error</translation>
    </message>
    <message>
        <source>Свойства:</source>
        <translation>Properties:</translation>
    </message>
    <message>
        <source>Данный адрес используется другим регистром. Сдвинуть регистры?</source>
        <translation>This address is used by another register. Shift the registers?</translation>
    </message>
    <message>
        <source>Данный адрес не доступен</source>
        <translation>This address is not available</translation>
    </message>
    <message>
        <source>1000 &lt; К2 &lt; 5000</source>
        <translation>1000 &lt; K2 &lt; 5000</translation>
    </message>
    <message>
        <source>2500 &lt; К1 &lt; 5000</source>
        <translation>2500 &lt; K1 &lt; 5000</translation>
    </message>
    <message>
        <source>Вы выходите за разрешенный диапазон</source>
        <translation>The value is outside the allowed range</translation>
    </message>
    <message>
        <source>Предупреждение</source>
        <translation>Warning</translation>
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
</TS>

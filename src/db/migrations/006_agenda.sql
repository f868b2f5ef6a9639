-- Services' durations, who shows in the agenda, the business hours and the appointments.
ALTER TABLE services ADD COLUMN duration INTEGER NOT NULL DEFAULT 30;
ALTER TABLE users ADD COLUMN show_in_agenda INTEGER NOT NULL DEFAULT 1;
CREATE TABLE IF NOT EXISTS settings ( key TEXT PRIMARY KEY, value TEXT NOT NULL);
INSERT OR IGNORE INTO settings (key, value) VALUES
    ('opening_time', '08:00'),
    ('closing_time', '19:00');
CREATE TABLE IF NOT EXISTS appointments ( id TEXT PRIMARY KEY, client_id TEXT NOT NULL REFERENCES clients(id) ON DELETE CASCADE, user_id TEXT NOT NULL REFERENCES users(id) ON DELETE CASCADE, service_id TEXT NOT NULL REFERENCES services(id) ON DELETE CASCADE, start_time DATETIME NOT NULL, duration INTEGER NOT NULL, notes TEXT, created_at DATETIME DEFAULT CURRENT_TIMESTAMP);

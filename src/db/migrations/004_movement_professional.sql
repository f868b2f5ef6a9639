-- The professional a cash movement is for.
ALTER TABLE cash_transactions ADD COLUMN user_id TEXT REFERENCES users(id);

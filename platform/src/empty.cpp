// Keeps the platform library non-empty before its first source lands.
